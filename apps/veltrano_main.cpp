// veltrano: the appointment book. Start-up wires the subsystems together: the
// command line (read before anything else, so the help touches no terminal and
// no file), the real terminal, the program-wide state and its sub-functions.
// Invariant: every way out restores the terminal; the orderly ones also delete
// this copy's in-use marker.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calculator/calculator_command.h"
#include "console/adapter.h"
#include "printer/printer_destination.h"
#include "console/console.h"
#include "terminal/curses_terminal.h"
#include "terminal/terminal_locale.h"
#include "datefiles/delete_days.h"
#include "editor/day_editor.h"
#include "errors/error_screens.h"
#include "session/date_texts.h"
#include "session/program_state.h"
#include "mainscreen/startup.h"
#include "options/command_line.h"
#include "options/data_directory_rule.h"
#include "printing/kept_files.h"
#include "printing/print_schedule.h"
#include "printing/printer_output.h"
#include "repeat/repeat_dialog.h"
#include "search/search_screen.h"
#include "store/data_directory.h"

namespace {

using namespace veltrano;

// Leaves the terminal sane and says why the program ended, below the restored screen.
int EndWith(CursesTerminal& terminal, MarkerState& marker, const std::string& message,
            int exitCode) {
  ReleaseOwnMarker(marker);
  terminal.Restore();
  const std::vector<std::string> printerFaults = PrinterFaultsThisRun();
  for (const std::string& cause : printerFaults) std::fprintf(stderr, "veltrano: printer %s\n", cause.c_str());
  for (const std::string& cause : ErrorCausesThisRun()) {
    if (std::find(printerFaults.begin(), printerFaults.end(), cause) == printerFaults.end()) {
      std::fprintf(stderr, "veltrano: %s\n", cause.c_str());
    }
  }
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return exitCode;
}

int Run(const StartOptions& options, PrintFormat format, DataDirectory& data) {
  std::unique_ptr<CursesTerminal> terminal;
  try {
    terminal = CursesTerminal::Open();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "veltrano: %s\n", error.what());
    return 1;
  }
  Console console(*terminal);
  ProgramState state(console, data);
  state.displayMode = ResolveDisplayMode(options.display, DetectAdapter(*terminal));
  state.printerPath = options.printerPath;
  state.printFormat = format;
  state.systemDate = MachineDateText;
  state.sub.editDay = RunDayEditor;
  state.sub.printDay = PrintSchedule;
  state.sub.search = RunSearch;
  state.sub.calculator = OpenCalculator;
  state.sub.deleteDays = RunDeleteDays;
  state.sub.repeatSchedule = RunRepeatScheduling;
  try {
    StartVeltrano(state);
  } catch (const FatalError& error) {
    return EndWith(*terminal, state.marker, error.Message(), 1);
  } catch (const TerminationRequested& request) {
    return EndWith(*terminal, state.marker, "", 128 + request.signal);
  } catch (const std::exception& error) {
    return EndWith(*terminal, state.marker, std::string("veltrano: ") + error.what(), 1);
  }
  return EndWith(*terminal, state.marker, "", 0);
}

// A printer path relative to where veltrano was started (from --printer or
// VELTRANO_PRINTER), made absolute: messages name it so, whatever the data
// directory.
std::string AnchoredPrinter(const std::string& destination) {
  if (destination.empty() || IsPrinterCommand(destination) || destination.front() == '/') {
    return destination;
  }
  return (std::filesystem::current_path() / destination).string();
}

// --print-format, else $VELTRANO_PRINT_FORMAT; empty when neither names one.
// A word that is no format is refused: a job sent in a form the printer does
// not take prints garbage, or nothing.
std::optional<std::optional<PrintFormat>> ChosenPrintFormat(const StartOptions& options) {
  if (!options.printFormat.empty()) return PrintFormatNamed(options.printFormat);
  const char* named = std::getenv("VELTRANO_PRINT_FORMAT");
  if (named == nullptr || *named == '\0') return std::optional<PrintFormat>();
  if (const std::optional<PrintFormat> format = PrintFormatNamed(named)) return format;
  std::fprintf(stderr, "veltrano: VELTRANO_PRINT_FORMAT: '%s' is not pdf, text or raw\n", named);
  return std::nullopt;
}

// The data directory (--data, else $VELTRANO_DATA, else the current one),
// opened once; nothing (the cause said) when it cannot be.
std::unique_ptr<DataDirectory> OpenGivenDirectory(const std::string& given) {
  const std::string path = ChosenDataDirectory(given);
  DataDirectoryOpening opening = OpenDataDirectory(path);
  if (!opening.data) std::fprintf(stderr, "veltrano: %s\n", opening.failure.c_str());
  return std::move(opening.data);
}

// Why `destination` cannot be the printer at all, said before the screen
// starts; empty when it can (a file of the data directory made later is still
// refused when printing).
std::optional<std::string> PrinterRefused(const std::string& destination, const DataDirectory& data) {
  if (IsPrinterCommand(destination)) {
    if (destination.find_first_not_of(" \t", 1) == std::string::npos) return "no command after |";
    return std::nullopt;
  }
  if (const std::optional<std::string> kept = KeptFileAtPath(destination, data.path())) {
    return "is " + *kept + " of the data directory: refused";
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  UseTerminalLocale();
  // A write past a file-size limit then fails with EFBIG, a full disk, and the
  // store cuts back what it appended, instead of the process dying mid-write.
  std::signal(SIGXFSZ, SIG_IGN);
  StartOptions options;
  try {
    options = ParseCommandLine(CommandArguments(argc, argv));
  } catch (const UsageError& error) {
    return RefuseUsage(stderr, "veltrano", kVeltranoUsage, error);
  }
  if (options.fullHelp) {
    PrintFullHelp(stdout);
    return 0;
  }
  if (options.version) {
    PrintVersion(stdout, "veltrano");
    return 0;
  }
  if (options.display == DisplayChoice::Help) {
    PrintHelp(stdout);
    return 0;
  }
  const std::optional<std::optional<PrintFormat>> chosen = ChosenPrintFormat(options);
  if (!chosen) return 2;
  if (options.printerPath.empty()) options.printerPath = DefaultPrinterDestination();
  const PrintFormat format = PrintFormatFor(options.printerPath, *chosen);
  options.printerPath = AnchoredPrinter(DestinationForFormat(options.printerPath, format));
  const std::unique_ptr<DataDirectory> data = OpenGivenDirectory(options.dataDirectory);
  if (!data) return 1;
  if (const std::optional<std::string> why = PrinterRefused(options.printerPath, *data)) {
    std::fprintf(stderr, "veltrano: printer %s: %s\n", options.printerPath.c_str(), why->c_str());
    return 2;
  }
  return Run(options, format, *data);
}
