// The display adapter class of this run. Invariant: the terminal is asked once;
// every later call returns that first answer, whatever terminal it is given.
#include "console/adapter.h"

#include <algorithm>
#include <array>

namespace veltrano {
namespace {

constexpr int kColourVga = 7;
constexpr int kMonochromeAdapter = 1;

// The adapter types that show no colours.
constexpr std::array<int, 5> kMonochromeTypes{1, 2, 4, 6, 8};

}  // namespace

int DetectAdapter(Terminal& terminal) {
  static const int adapterType = terminal.HasColours() ? kColourVga : kMonochromeAdapter;
  return adapterType;
}

bool AdapterIsMonochrome(int adapterType) {
  return std::find(kMonochromeTypes.begin(), kMonochromeTypes.end(), adapterType) !=
         kMonochromeTypes.end();
}

}  // namespace veltrano
