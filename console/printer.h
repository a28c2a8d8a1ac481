// The printer destination, its default, and its readiness test. A parallel-port device
// answers with its status bits; any other destination (a file that reports are
// appended to, a pipe, a spooler device) is ready when it opens for writing at once.
#pragma once

#include <string>

namespace veltrano {

inline constexpr const char* kDefaultPrinter = "/dev/lp0";
// The spooler's command for a raw job to the default queue (CUPS' lp).
inline constexpr const char* kSpoolerPrinter = "|lp -s -o raw";
// A destination that starts with this is a command that reads the text on its input.
inline constexpr char kCommandMark = '|';
inline bool IsPrinterCommand(const std::string& destination) {
  return !destination.empty() && destination.front() == kCommandMark;
}

// The destination when the command line names none: $VELTRANO_PRINTER when it
// is set and not empty; /dev/lp0 where it exists and may be written; the
// spooler when lp is on $PATH; else /dev/lp0, which then is a device fault.
std::string DefaultPrinterDestination();

// -1 ready, 0 not ready.
int PrinterReady(const std::string& destination);
// The good-status rule for a parallel port's status byte.
bool PrinterStatusGood(int status);

}  // namespace veltrano
