// Cell operations on rectangles of the screen model: frames, clears, fills,
// paints, scrolling, save and restore, and text written without moving the
// cursor. None moves the cursor or changes the current colour. Attribute 255
// means "characters only" (not for PaintRect).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace veltrano {

inline constexpr int kKeepAttribute = 255;

// Rows r1..r2 and columns c1..c2, both ends inside, 1-based.
struct Rect {
  int r1, c1, r2, c2;
  int Rows() const { return r2 - r1 + 1; }
  int Cols() const { return c2 - c1 + 1; }
};

inline constexpr Rect kWholeScreen{1, 1, Screen::kRows, Screen::kCols};

// One 16-bit cell per position of a rectangle, row by row: low byte character,
// high byte attribute. The caller keeps the rectangle.
using ScreenSave = std::vector<std::uint16_t>;

void DrawBox(Screen& screen, Rect rect, int style, int attribute);
void ClearRect(Screen& screen, Rect rect, int attribute);
void FillRect(Screen& screen, Rect rect, int attribute, int character);
void PaintRect(Screen& screen, Rect rect, int attribute);
void ScrollRectUp(Screen& screen, Rect rect, int n);
void SaveRect(const Screen& screen, Rect rect, ScreenSave& save);
void RestoreRect(Screen& screen, Rect rect, const ScreenSave& save);

// An area of the screen saved when this is made and put back when the scope
// that holds it ends. A throw out of the scope leaves the area as it is: what
// catches the throw paints what comes next, over what the failure left.
class SavedArea {
 public:
  SavedArea(Screen& screen, Rect area)
      : screen_(screen), area_(area), throwsBefore_(std::uncaught_exceptions()) {
    SaveRect(screen_, area_, cells_);
  }
  ~SavedArea() {
    if (std::uncaught_exceptions() == throwsBefore_) RestoreRect(screen_, area_, cells_);
  }
  SavedArea(const SavedArea&) = delete;
  SavedArea& operator=(const SavedArea&) = delete;

 private:
  Screen& screen_;
  const Rect area_;
  const int throwsBefore_;
  ScreenSave cells_;
};
// From the cursor on, wrapping at column 80; the cursor stays.
void WriteAtCursor(Screen& screen, std::string_view text, int attribute);
// Replaces the text's characters with those of as many cells from (row, col) on.
void ReadScreenText(const Screen& screen, int row, int col, std::string& text);
// foreground 0..31 (16..31 blinking), background 0..7.
int MakeAttribute(int foreground, int background);

}  // namespace veltrano
