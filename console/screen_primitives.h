// Cell operations on rectangles of the screen model (r1, c1, r2, c2 inclusive,
// 1-based): frames, clears, fills, paints, scrolling, save and restore, and
// text written without moving the cursor. None moves the cursor or changes the
// current colour. Attribute 255 means "characters only" (not for PaintRect).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace veltrano {

inline constexpr int kKeepAttribute = 255;

// One 16-bit cell per position of a rectangle, row by row: low byte character,
// high byte attribute. The caller keeps the rectangle.
using ScreenSave = std::vector<std::uint16_t>;

void DrawBox(Screen& screen, int r1, int c1, int r2, int c2, int style, int attribute);
void ClearRect(Screen& screen, int r1, int c1, int r2, int c2, int attribute);
void FillRect(Screen& screen, int r1, int c1, int r2, int c2, int attribute, int character);
void PaintRect(Screen& screen, int r1, int c1, int r2, int c2, int attribute);
void ScrollRectUp(Screen& screen, int r1, int c1, int r2, int c2, int n);
void SaveRect(const Screen& screen, int r1, int c1, int r2, int c2, ScreenSave& save);
void RestoreRect(Screen& screen, int r1, int c1, int r2, int c2, const ScreenSave& save);
// From the cursor on, wrapping at column 80; the cursor stays.
void WriteAtCursor(Screen& screen, std::string_view text, int attribute);
// Replaces the text's characters with those of as many cells from (row, col) on.
void ReadScreenText(const Screen& screen, int row, int col, std::string& text);
// foreground 0..31 (16..31 blinking), background 0..7.
int MakeAttribute(int foreground, int background);

}  // namespace veltrano
