// The 80 x 25 text screen as a model: 2,000 cells of {CP437 byte, attribute},
// the cursor (position, shape, visibility) and the current text colour. Every
// drawing operation acts on this model only; a Terminal shows it. Rows and
// columns are 1-based; cells keep raw CP437 bytes (translation happens on show).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrano {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { Underline, Block };

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Cell& At(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }

  // Positioned text output as the screens use it: Print writes at the cursor in
  // the current colour and moves the cursor on (wrapping at column 80).
  void Locate(int row, int col);
  void SetColour(int foreground, int background);
  void Print(std::string_view text);
  // Blanks in the current colour; cursor to 1,1.
  void Clear();

  // The characters of `length` cells from (row, col) on, wrapping at column 80.
  std::string Text(int row, int col, int length) const;

  int cursorRow = 1;
  int cursorCol = 1;
  CursorShape cursorShape = CursorShape::Underline;
  bool cursorVisible = true;
  std::uint8_t textAttr = 0x07;

 private:
  static int Index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  std::array<Cell, kRows * kCols> cells_{};
};

}  // namespace veltrano
