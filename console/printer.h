// The printer destination and its readiness test. A parallel-port device
// answers with its status bits; any other destination (a file that reports are
// appended to, a pipe, a spooler device) is ready when it opens for writing at once.
#pragma once

#include <string>

namespace veltrano {

inline constexpr const char* kDefaultPrinter = "/dev/lp0";

// -1 ready, 0 not ready.
int PrinterReady(const std::string& destination);
// The good-status rule for a parallel port's status byte.
bool PrinterStatusGood(int status);

}  // namespace veltrano
