// Positioned text output on the screen model: the cursor, the current colour,
// Print and Clear. Invariant: the cursor always names a cell of the screen, and
// no write ever lands outside the 2,000 cells (text past row 25, column 80 is
// dropped; the cursor then rests on the last cell).
#include "console/screen.h"

#include <algorithm>

#include "console/screen_primitives.h"

namespace veltrano {
namespace {

constexpr int kCellCount = Screen::kRows * Screen::kCols;

int LinearIndex(int row, int col) { return (row - 1) * Screen::kCols + (col - 1); }

}  // namespace

void Screen::Locate(int row, int col) {
  cursorRow = std::clamp(row, 1, kRows);
  cursorCol = std::clamp(col, 1, kCols);
}

void Screen::SetColour(int foreground, int background) {
  textAttr = static_cast<std::uint8_t>(MakeAttribute(foreground, background));
}

void Screen::Print(std::string_view text) {
  WriteAtCursor(*this, text, textAttr);
  const int next = LinearIndex(cursorRow, cursorCol) + static_cast<int>(text.size());
  const int resting = std::min(next, kCellCount - 1);
  cursorRow = 1 + resting / kCols;
  cursorCol = 1 + resting % kCols;
}

void Screen::Clear() {
  cells_.fill(Cell{' ', textAttr});
  cursorRow = 1;
  cursorCol = 1;
}

std::string Screen::Text(int row, int col, int length) const {
  std::string text;
  if (row < 1 || row > kRows || col < 1 || col > kCols || length <= 0) return text;
  const int first = LinearIndex(row, col);
  const int last = std::min(first + length, kCellCount);
  for (int index = first; index < last; ++index) {
    text.push_back(static_cast<char>(cells_[index].ch));
  }
  return text;
}

}  // namespace veltrano
