// The printer destination, its default, and its readiness test. A parallel-port device
// answers with its status bits; any other destination (a file that reports are
// appended to, a pipe, a spooler device) is ready when it opens for writing at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano {

inline constexpr const char* kDefaultPrinter = "/dev/lp0";
// The spooler's command for a raw job to the default queue (CUPS' lp).
inline constexpr const char* kSpoolerPrinter = "|lp -s -o raw";
// The same for a job the queue prints itself (a PDF, UTF-8 text).
inline constexpr const char* kSpoolerCommand = "|lp -s";
// A destination that starts with this is a command that reads the text on its input.
inline constexpr char kCommandMark = '|';
inline bool IsPrinterCommand(const std::string& destination) {
  return !destination.empty() && destination.front() == kCommandMark;
}

// The destination when the command line names none: $VELTRANO_PRINTER when it
// is set and not empty; /dev/lp0 where it exists and may be written; the
// spooler when lp is on $PATH; else /dev/lp0, which then is a device fault.
std::string DefaultPrinterDestination();

// What a destination is sent: the code page's bytes as they are (a line
// printer, a file, a command of the user's own), UTF-8 text (CR LF and form
// feeds kept), or a PDF (what every spooler queue prints).
enum class PrintFormat { Raw, Text, Pdf };

// "raw", "text" or "pdf"; empty for any other word.
std::optional<PrintFormat> PrintFormatNamed(std::string_view name);
// The format `chosen` (by --print-format or VELTRANO_PRINT_FORMAT) when there
// is one; else a PDF for a command whose program is lp or lpr (the spooler),
// the code page's bytes for anything else.
PrintFormat PrintFormatFor(const std::string& destination, std::optional<PrintFormat> chosen);
// The destination as it is run for `format`: the default spooler command
// without its "-o raw" when it is sent a PDF or text for the queue to print.
std::string DestinationForFormat(const std::string& destination, PrintFormat format);

// -1 ready, 0 not ready.
int PrinterReady(const std::string& destination);
// The good-status rule for a parallel port's status byte.
bool PrinterStatusGood(int status);

}  // namespace veltrano
