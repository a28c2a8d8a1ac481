// Start-up. Only the last character of the display text counts ("B", "C", "?";
// an empty text is colour, anything else leaves the adapter's verdict), so long
// options are taken out before that rule is applied.
#include "mainscreen/startup.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "console/adapter.h"
#include "console/input.h"
#include "console/screen_images.h"
#include "text/upper_case.h"
#include "mainscreen/main_screen.h"
#include "session/screen_kit.h"
#include "options/command_line.h"
#include "options/data_directory_rule.h"

namespace veltrano {

namespace {

// The parser and the option table in the full help both read this list, so a new entry is accepted
// and documented at once. Its value still has to be fetched by name in ParseCommandLine to have an
// effect. A 0 means that there is no short form.
constexpr OptionSpec kStartOptions[] = {
    kDataOption,
    {"printer", 0, "DEST", "where reports and the tape go: a file or device, or |COMMAND"},
    {"print-format", 0, "FORMAT", "what DEST is sent: pdf, text (UTF-8) or raw (the code page)"},
    kShortHelpOption,
    kShortVersionOption,
};

struct DisplayWordHelp {
  const char* word;
  const char* help;
};

// Help text only: these words are not known to the parser. They reach the display rule as
// operands, so changing a row here changes nothing that is accepted.
constexpr DisplayWordHelp kDisplayWordHelp[] = {
    {"/B", "monochrome display (also b, -b: the last character counts)"},
    {"/C", "colour display (the default)"},
    {"/?", "the three-line summary of /B and /C"},
};

struct LastCharacterRule {
  char last;
  DisplayChoice choice;
};

// Letters must be upper case, because both readers of this table compare after upper-casing. A row
// added here also makes every dash word with that ending acceptable to RefuseUnknownDashWords.
constexpr LastCharacterRule kLastCharacterRules[] = {
    {'B', DisplayChoice::Monochrome},
    {'C', DisplayChoice::Colour},
    {'?', DisplayChoice::Help},
};

// The word must not be empty, since back() needs a character. The cast to unsigned char keeps
// bytes above 127 from reaching toupper as negative values, for which it is undefined.
char LastCharacter(std::string_view word) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(word.back())));
}

bool HasRuleFor(char last) {
  for (const LastCharacterRule& rule : kLastCharacterRules) {
    if (rule.last == last) return true;
  }
  return false;
}

// A dash word the parser left is an option veltrano does not know, unless the
// last-character rule gives it a meaning ("-b" is monochrome): a typo such as
// "-x" must not start the book as if nothing had been said.
void RefuseUnknownDashWords(const std::vector<std::string>& operands) {
  for (const std::string& word : operands) {
    // The size test comes first, so LastCharacter never gets an empty word and a lone "-" passes.
    // "-x" is refused, while "-xb" passes because it ends in B.
    if (word.size() > 1 && word[0] == '-' && !HasRuleFor(LastCharacter(word))) {
      throw UsageError("unknown option '" + word + "'");
    }
  }
}

DisplayChoice ChoiceForDisplayText(std::string text) {
  const std::size_t start = text.find_first_not_of(' ');
  // Only leading blanks go. Text made of nothing but blanks is erased whole and so counts as
  // empty, which means colour.
  text.erase(0, start == std::string::npos ? text.size() : start);
  UpperCase(text);
  if (text.empty()) return DisplayChoice::Colour;
  for (const LastCharacterRule& rule : kLastCharacterRules) {
    if (text.back() == rule.last) return rule.choice;
  }
  return DisplayChoice::Adapter;
}

}  // namespace

const char* const kVeltranoUsage = "Usage: veltrano [/B | /C | /?] [-d DIR | --data=DIR] [--printer=DEST]\n       [--print-format=pdf|text|raw]";

StartOptions ParseCommandLine(const std::vector<std::string>& arguments) {
  // AreOperands leaves a dash word without a matching short option among the operands, so "-b"
  // survives to reach the display rule. With AreOptions the parser itself would refuse it as
  // unknown.
  const ParsedOptions parsed = ParseOptions(kStartOptions, arguments, DashWords::AreOperands);
  RefuseUnknownDashWords(parsed.operands);
  StartOptions options;
  options.printerPath = parsed.Value("printer").value_or("");
  options.printFormat = parsed.Value("print-format").value_or("");
  // Empty here means the option was absent, because the parser already refuses "--print-format="
  // for lack of a value. A wrong name fails now, before any report is attempted.
  if (!options.printFormat.empty() && !PrintFormatNamed(options.printFormat)) {
    throw UsageError("--print-format: '" + options.printFormat + "' is not pdf, text or raw");
  }
  options.dataDirectory = parsed.Value("data").value_or("");
  options.fullHelp = parsed.Has("help");
  options.version = parsed.Has("version");
  std::string displayText;
  for (std::size_t at = 0; at < parsed.operands.size(); ++at) {
    // The join makes the last operand decide: "/C" followed by "/B" becomes "/C /B", which ends in
    // B and gives monochrome.
    if (at > 0) displayText += ' ';
    displayText += parsed.operands[at];
  }
  options.display = ChoiceForDisplayText(displayText);
  return options;
}

// The adapter type matters only for the Adapter choice; an explicit choice overrides it. Help
// falls in with colour, so the function returns a valid mode for every enumerator.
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

void PrintFullHelp(std::FILE* out) {
  std::fprintf(out, "%s\n", kVeltranoUsage);
  std::fputs("A full-screen appointment book for an 80 x 25 terminal.\n\n", out);
  // The display words' help in the option table's column.
  const std::string table = OptionTable(kStartOptions);
  // The width comes from the option table so that both blocks of help line up. The print-format
  // row is 2 + 4 + 14 + 7 = 27 characters wide, so the help text starts at column offset 29 or
  // further right.
  const std::size_t column = OptionTableColumn(kStartOptions);
  for (const auto& [word, help] : kDisplayWordHelp) {
    std::fputs(HelpRow(std::string("  ") + word, help, column).c_str(), out);
  }
  std::fputs(table.c_str(), out);
  std::fputs("\nPrinter destinations (DEST):\n"
             "  PATH               a device (/dev/lp0) or a file, created and appended to\n"
             "  '|COMMAND'         run COMMAND with /bin/sh -c for each report (and for the\n"
             "                     tape while it is on); it reads the job on its input,\n"
             "                     e.g. --printer='|lp -d QUEUE' for a CUPS queue\n"
             "Without --printer: $VELTRANO_PRINTER; else /dev/lp0 where it can be written;\n"
             "else '|lp -s' when lp is installed ('|lp -s -o raw' with --print-format=raw);\n"
             "else /dev/lp0 (a device fault).\n"
             "A command whose program is lp or lpr is sent a PDF; a device, a file or any\n"
             "other command the code page's bytes, as a line printer takes them.\n"
             "\nEnvironment:\n"
             "  VELTRANO_DATA      the data directory when --data is not given\n"
             "  VELTRANO_PRINTER   the printer destination when --printer is not given\n"
             "  VELTRANO_PRINT_FORMAT\n"
             "                     pdf, text or raw when --print-format is not given\n"
             "  PAPERSIZE          the paper of a PDF (else /etc/papersize, else the\n"
             "                     locale's, else A4)\n"
             "  ESCDELAY           milliseconds to wait after Esc for the rest of a key's\n"
             "                     sequence (default 100; raise it over a slow link)\n"
             "  TERM, LANG         the terminal type; a UTF-8 locale shows the line glyphs\n",
             out);
}

// Needs state.displayMode set beforehand, since the title screen is already drawn with it. The
// current day need not be set: the restart computes it from today's date.
void StartVeltrano(ProgramState& state) {
  Screen& screen = state.console.screen;
  screen.SetColour(7, 0);
  screen.Clear();
  ShowScreen(state.console, images::AboutScreen, PresentationFor(state.displayMode));
  // A button still held from before is waited out first. The key that ends the title screen is
  // discarded, so it does not act as a command on the main screen.
  WaitMouseRelease(state.console);
  WaitKey(state.console);
  RestartMainScreen(state);
}

}  // namespace veltrano
