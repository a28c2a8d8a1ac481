// The glance bar: each column of row 9 from 33 to 64 covers two quarter hours,
// column 65 the last one alone. An empty pair writes nothing, so the screen
// image's plain mark shows through.
#include "session/glance_bar.h"

#include <cstdint>

#include "console/palette.h"

namespace veltrano {

namespace {

constexpr int kRow = 9;
constexpr int kFirstColumn = 33;
constexpr int kPairs = 32;

constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint8_t kLeftHalf = 221;
constexpr std::uint8_t kRightHalf = 222;
constexpr std::uint8_t kNothing = 0;

// Indexed by (first filled) * 2 + (second filled).
constexpr std::uint8_t kMarks[4] = {kNothing, kRightHalf, kLeftHalf, kFullBlock};

void Mark(Screen& screen, int column, bool first, bool second) {
  const std::uint8_t mark = kMarks[(first ? 2 : 0) + (second ? 1 : 0)];
  if (mark == kNothing) return;
  screen.At(kRow, column) = Cell{mark, screen.textAttr};
}

}  // namespace

void DrawGlanceBar(Screen& screen, const DayRecord& record) {
  screen.SetColour(11, 1);
  for (int k = 1; k <= kPairs; ++k) {
    Mark(screen, kFirstColumn + k - 1, record.At(2 * k - 1).IsFilled(), record.At(2 * k).IsFilled());
  }
  Mark(screen, kFirstColumn + kPairs, record.At(kSlotCount).IsFilled(), false);
  screen.SetColour(kLineForeground, kLineBackground);
}

}  // namespace veltrano
