// The rectangle operations on the screen model. Invariants: no operation moves
// the cursor or changes the current colour; attribute 255 writes characters
// only (except in PaintRect); a rectangle reaching past the screen is cut to it
// and an empty one touches nothing, so no call can write outside the cells.
#include "console/screen_primitives.h"

#include <algorithm>
#include <array>

namespace veltrano {
namespace {

// The part of the rectangle that lies on the screen; false when none does.
bool ClipToScreen(Rect& rect) {
  rect.r1 = std::max(rect.r1, 1);
  rect.c1 = std::max(rect.c1, 1);
  rect.r2 = std::min(rect.r2, Screen::kRows);
  rect.c2 = std::min(rect.c2, Screen::kCols);
  return rect.r1 <= rect.r2 && rect.c1 <= rect.c2;
}

void Put(Cell& cell, int character, int attribute) {
  cell.ch = static_cast<std::uint8_t>(character);
  if (attribute != kKeepAttribute) cell.attr = static_cast<std::uint8_t>(attribute);
}

template <typename Visit>
void ForEachCell(Screen& screen, Rect rect, Visit visit) {
  for (int row = rect.r1; row <= rect.r2; ++row) {
    for (int col = rect.c1; col <= rect.c2; ++col) visit(screen.At(row, col));
  }
}

struct FrameStyle {
  std::uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

constexpr std::array<FrameStyle, 4> kFrameStyles{{
    {196, 179, 218, 191, 192, 217},  // 1 single
    {205, 186, 201, 187, 200, 188},  // 2 double
    {205, 179, 213, 184, 212, 190},  // 3 double across, single down
    {196, 186, 214, 183, 211, 189},  // 4 single across, double down
}};

// Styles 1..4 from the table; any other value is the character for every piece.
FrameStyle StyleFor(int style) {
  if (style >= 1 && style <= static_cast<int>(kFrameStyles.size())) return kFrameStyles[style - 1];
  const auto piece = static_cast<std::uint8_t>(style);
  return {piece, piece, piece, piece, piece, piece};
}

void DrawFrameRow(Screen& screen, int row, const Rect& rect, std::uint8_t left,
                  std::uint8_t middle, std::uint8_t right, int attribute) {
  Put(screen.At(row, rect.c1), left, attribute);
  for (int col = rect.c1 + 1; col < rect.c2; ++col) Put(screen.At(row, col), middle, attribute);
  Put(screen.At(row, rect.c2), right, attribute);
}

}  // namespace

// A rectangle of one row or one column has no frame to draw and is left alone;
// a frame only partly on the screen is not drawn either, so no half-frames.
void DrawBox(Screen& screen, Rect rect, int style, int attribute) {
  Rect clipped = rect;
  if (!ClipToScreen(clipped) || clipped.Rows() != rect.Rows() || clipped.Cols() != rect.Cols()) return;
  if (rect.Rows() < 2 || rect.Cols() < 2) return;
  const FrameStyle pieces = StyleFor(style);
  DrawFrameRow(screen, rect.r1, rect, pieces.topLeft, pieces.horizontal, pieces.topRight,
               attribute);
  for (int row = rect.r1 + 1; row < rect.r2; ++row) {
    Put(screen.At(row, rect.c1), pieces.vertical, attribute);
    Put(screen.At(row, rect.c2), pieces.vertical, attribute);
  }
  DrawFrameRow(screen, rect.r2, rect, pieces.bottomLeft, pieces.horizontal, pieces.bottomRight,
               attribute);
}

void ClearRect(Screen& screen, Rect rect, int attribute) {
  FillRect(screen, rect, attribute, ' ');
}

void FillRect(Screen& screen, Rect rect, int attribute, int character) {
  if (!ClipToScreen(rect)) return;
  ForEachCell(screen, rect, [&](Cell& cell) { Put(cell, character, attribute); });
}

void PaintRect(Screen& screen, Rect rect, int attribute) {
  if (!ClipToScreen(rect)) return;
  const auto attr = static_cast<std::uint8_t>(attribute);
  ForEachCell(screen, rect, [&](Cell& cell) { cell.attr = attr; });
}

// A shift of more than the height blanks the whole rectangle, as a shift of
// exactly the height does; a negative one does nothing.
void ScrollRectUp(Screen& screen, Rect rect, int n) {
  if (n <= 0 || !ClipToScreen(rect)) return;
  const int shift = std::min(n, rect.Rows());
  for (int row = rect.r1; row <= rect.r2 - shift; ++row) {
    for (int col = rect.c1; col <= rect.c2; ++col) screen.At(row, col) = screen.At(row + shift, col);
  }
  FillRect(screen, {rect.r2 - shift + 1, rect.c1, rect.r2, rect.c2}, kKeepAttribute, ' ');
}

void SaveRect(const Screen& screen, Rect rect, ScreenSave& save) {
  save.clear();
  if (!ClipToScreen(rect)) return;
  save.reserve(static_cast<std::size_t>(rect.Rows() * rect.Cols()));
  for (int row = rect.r1; row <= rect.r2; ++row) {
    for (int col = rect.c1; col <= rect.c2; ++col) {
      const Cell& cell = screen.At(row, col);
      save.push_back(static_cast<std::uint16_t>(cell.ch | (cell.attr << 8)));
    }
  }
}

// A save shorter than the rectangle restores the cells it holds and no more.
void RestoreRect(Screen& screen, Rect rect, const ScreenSave& save) {
  if (!ClipToScreen(rect)) return;
  std::size_t next = 0;
  ForEachCell(screen, rect, [&](Cell& cell) {
    if (next >= save.size()) return;
    const std::uint16_t word = save[next++];
    cell.ch = static_cast<std::uint8_t>(word & 0xFF);
    cell.attr = static_cast<std::uint8_t>(word >> 8);
  });
}

// Text that would run past the last cell of the screen is dropped.
void WriteAtCursor(Screen& screen, std::string_view text, int attribute) {
  int row = screen.cursorRow;
  int col = screen.cursorCol;
  if (row < 1 || col < 1 || col > Screen::kCols) return;
  for (const char character : text) {
    if (row > Screen::kRows) return;
    Put(screen.At(row, col), static_cast<unsigned char>(character), attribute);
    if (++col > Screen::kCols) {
      col = 1;
      ++row;
    }
  }
}

// Characters the screen does not reach (past row 25, column 80) stay as they were.
void ReadScreenText(const Screen& screen, int row, int col, std::string& text) {
  const std::string cells = screen.Text(row, col, static_cast<int>(text.size()));
  std::copy(cells.begin(), cells.end(), text.begin());
}

int MakeAttribute(int foreground, int background) {
  const int blink = (foreground & 16) != 0 ? 128 : 0;
  return (foreground & 15) + 16 * (background & 7) + blink;
}

}  // namespace veltrano
