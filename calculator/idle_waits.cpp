// The calculator's waits over PollKey and Console::Pump: a key that arrives
// while the terminal is blocked is queued by Pump and taken by the next PollKey.
#include "calculator/idle_waits.h"

#include "console/input.h"
#include "printer/printer_destination.h"

namespace veltrano {
namespace {

constexpr int kNoTimeLimit = -1;
constexpr int kOneTick = 1;
constexpr int kPrinterReady = -1;

}  // namespace

int NextTypedKey(Console& console) {
  for (;;) {
    if (const int key = PollKey(console)) return key;
    console.Pump(kNoTimeLimit);
  }
}

bool WaitForPrinterOrKey(Console& console, const std::string& destination) {
  for (;;) {
    if (PollKey(console) != 0) return false;
    if (PrinterReady(destination) == kPrinterReady) return true;
    console.Pump(kOneTick);
  }
}

}  // namespace veltrano
