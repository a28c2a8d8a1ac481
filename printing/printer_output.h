// Output to the printer destination (--printer=PATH, /dev/lp0 by default): the
// schedule report and the calculator's tape both go through here. A destination
// is opened for appending (a report file that is not there yet is created) and
// every byte, the close included, is checked.
// Invariant: any failure -- no device, no permission, a full disk, a printer
// that is off or never takes the bytes -- is IoError 25, the device fault the
// user can [R]etry; nothing here blocks for longer than the write timeout.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace veltrano {

inline constexpr int kErrorDeviceFault = 25;

// Appends `text` to `destination` in one opening. Throws IoError 25.
void AppendToPrinter(const std::string& destination, std::string_view text);

// How long a device that takes no bytes is waited for (5 seconds unless changed).
std::chrono::milliseconds PrinterWriteTimeout();
void SetPrinterWriteTimeout(std::chrono::milliseconds timeout);

}  // namespace veltrano
