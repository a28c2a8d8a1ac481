// Start-up. Only the last character of the display text counts ("B", "C", "?";
// an empty text is colour, anything else leaves the adapter's verdict), so long
// options are taken out before that rule is applied.
#include "mainscreen/startup.h"

#include "console/adapter.h"
#include "console/input.h"
#include "console/screen_images.h"
#include "console/text_helpers.h"
#include "mainscreen/main_screen.h"

namespace veltrano {

namespace {

constexpr const char* kPrinterOption = "--printer";
constexpr const char* kHelpOption = "--help";

struct LastCharacterRule {
  char last;
  DisplayChoice choice;
};

constexpr LastCharacterRule kLastCharacterRules[] = {
    {'B', DisplayChoice::Monochrome},
    {'C', DisplayChoice::Colour},
    {'?', DisplayChoice::Help},
};

DisplayChoice ChoiceForDisplayText(std::string text) {
  const std::size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  UpperCase(text);
  if (text.empty()) return DisplayChoice::Colour;
  for (const LastCharacterRule& rule : kLastCharacterRules) {
    if (text.back() == rule.last) return rule.choice;
  }
  return DisplayChoice::Adapter;
}

// True when `argument` was a long option (and is therefore no display text).
bool TakeLongOption(const std::string& argument, StartOptions& options, bool& help) {
  if (argument == kHelpOption) {
    help = true;
    return true;
  }
  const std::string printerPrefix = std::string(kPrinterOption) + "=";
  if (argument.rfind(printerPrefix, 0) == 0) {
    options.printerPath = argument.substr(printerPrefix.size());
    if (options.printerPath.empty()) {
      throw CommandLineError("--printer= needs a path, for instance --printer=/dev/lp0");
    }
    return true;
  }
  if (argument == kPrinterOption) {
    throw CommandLineError("--printer needs a path: --printer=PATH");
  }
  return false;
}

}  // namespace

StartOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  StartOptions options;
  bool help = false;
  std::string displayText;
  bool first = true;
  for (const std::string& argument : arguments) {
    if (TakeLongOption(argument, options, help)) continue;
    if (!first) displayText += ' ';
    displayText += argument;
    first = false;
  }
  options.display = help ? DisplayChoice::Help : ChoiceForDisplayText(displayText);
  return options;
}

int ResolveDisplayMode(DisplayChoice choice, int adapterType) {
  switch (choice) {
    case DisplayChoice::Monochrome:
      return 1;
    case DisplayChoice::Adapter:
      return AdapterIsMonochrome(adapterType) ? 1 : 0;
    case DisplayChoice::Colour:
    case DisplayChoice::Help:
      break;
  }
  return 0;
}

void PrintHelp(std::FILE* out) {
  std::fputs("Valid command line options:\n", out);
  std::fputs("  /B - Force monochrome display.\n", out);
  std::fputs("  /C - Force color mode\n", out);
}

void StartVeltrano(ProgramState& state) {
  state.fileName = "vl.dat";
  Screen& screen = state.console.screen;
  screen.SetColour(7, 0);
  screen.Clear();
  ShowScreen(state.console, images::AboutScreen, PresentationFor(state.displayMode));
  WaitMouseRelease(state.console);
  WaitKey(state.console);
  RestartMainScreen(state);
}

}  // namespace veltrano
