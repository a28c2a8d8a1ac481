// velconv: converts the previous version's day files (*.apt) of the data
// directory (--data=DIR, else $VELTRANO_DATA, else the current one) into vl.dat. On a terminal it shows its progress screen; otherwise
// (a script, a log, a dumb terminal) plain lines. Exit status: 0 every file converted, 1 some
// left in place (the reasons printed), 2 an I/O failure (file and cause named).
// Invariant: every way out restores the terminal before anything is printed.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "console/console.h"
#include "terminal/curses_terminal.h"
#include "terminal/terminal_locale.h"
#include "converter/conversion.h"
#include "converter/conversion_progress.h"
#include "options/command_line.h"
#include "options/data_directory_rule.h"
#include "store/data_directory.h"
#include "store/file_size_limit.h"
#include "text/quoted_input.h"

namespace {

using namespace veltrano;


constexpr const char* kUsage = "Usage: velconv [--data=DIR]";

constexpr OptionSpec kOptions[] = {
    kDataOption,
    kShortHelpOption,
    kShortVersionOption,
};

void PrintHelp() {
  std::printf("%s\n", kUsage);
  std::fputs("Moves the day files of the previous version (one file per day, named\n"
             "<day number>.apt) in the data directory into vl.dat, one record each, and\n"
             "deletes each old file once its record is safely written. Files it cannot\n"
             "convert are left in place and listed. Safe while copies of veltrano run.\n\n",
             stdout);
  std::fputs(OptionTable(kOptions).c_str(), stdout);
  std::fputs("\nExit status: 0 all converted, 1 some files left, 2 an I/O failure or a\n"
             "command line that is not understood.\n",
             stdout);
}

int StatusOf(const ConversionReport& report) { return report.left.empty() ? 0 : 1; }

int RunPlain(DataDirectory& data) {
  PlainProgress progress(stdout);
  const ConversionReport report = ConvertOldDayFiles(data, progress);
  PrintConversionReport(stdout, report);
  return StatusOf(report);
}

// The progress screen stays on the terminal when velconv ends; what it adds
// (notes, files left, the summary, or the failure) follows below row 9.
int RunOnScreen(CursesTerminal& terminal, DataDirectory& data) {
  Console console(terminal);
  ScreenProgress progress(console);
  ConversionReport report;
  try {
    report = ConvertOldDayFiles(data, progress);
  } catch (...) {
    progress.MakeWayForMessages();
    terminal.Restore();
    std::putchar('\n');
    throw;
  }
  terminal.Restore();
  if (report.FoundAny()) std::putchar('\n');
  PrintConversionReport(stdout, report);
  return StatusOf(report);
}

// velconv waits for nothing, so a window under 80 x 25 could never be enlarged
// in time to show the screen: plain lines serve it better.
bool WindowHoldsTheScreen() {
  winsize size{};
  return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row >= Screen::kRows &&
         size.ws_col >= Screen::kCols;
}

// The screen needs a terminal on both sides, large enough; anything less (a
// script, a pipe, a small window, a terminal the console refuses) gets the
// plain lines instead.
int Run(DataDirectory& data) {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && WindowHoldsTheScreen()) {
    std::unique_ptr<CursesTerminal> terminal;
    try {
      terminal = CursesTerminal::Open(ScreenAtEnd::ProgramScreenStays);
    } catch (const std::exception&) {
    }
    if (terminal) return RunOnScreen(*terminal, data);
  }
  return RunPlain(data);
}

}  // namespace

int main(int argc, char** argv) {
  UseTerminalLocale();
  FailWritesPastFileSizeLimit();
  ParsedOptions options;
  try {
    options = ParseOptions(kOptions, CommandArguments(argc, argv));
    if (!options.operands.empty()) {
      throw UsageError("takes no arguments, only options: '" + options.operands.front() + "'");
    }
  } catch (const UsageError& error) {
    return RefuseUsage(stderr, "velconv", kUsage, error);
  }
  if (options.Has("help")) {
    PrintHelp();
    return 0;
  }
  if (options.Has("version")) {
    PrintVersion(stdout, "velconv");
    return 0;
  }
  const std::string path = ChosenDataDirectory(options.Value("data"));
  const DataDirectoryOpening data = OpenDataDirectory(path);
  if (!data.data) {
    std::fprintf(stderr, "velconv: %s\n", Visible(data.failure).c_str());
    return 2;
  }
  try {
    return Run(*data.data);
  } catch (const std::exception& error) {  // an IoError names the file and the cause
    std::fprintf(stderr, "velconv: %s\n", Visible(error.what()).c_str());
    return 2;
  }
}
