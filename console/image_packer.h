// The packed form of a screen image and its two directions. Packing (constexpr,
// so images are packed while the program is compiled): cells row by row; every
// run of two or more identical cells, and every lone cell whose character is
// the run marker 7, becomes a marker word (7, n) and the cell, filling n + 1
// positions; runs are cut into pieces of at most 256. So two consecutive stored
// items never hold the same cell, except the pieces of a cut run.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "console/screen.h"

namespace veltrano {

inline constexpr std::uint8_t kRunMarker = 7;
inline constexpr int kLongestRun = 256;
inline constexpr std::size_t kImageHeaderSize = 4;

// A screen rectangle, 1-based and inclusive.
struct ImageRect {
  int top = 1;
  int left = 1;
  int bottom = 1;
  int right = 1;

  constexpr int Rows() const { return bottom - top + 1; }
  constexpr int Cols() const { return right - left + 1; }
  constexpr int CellCount() const { return Rows() * Cols(); }
  constexpr bool OnScreen() const {
    return top >= 1 && top <= bottom && bottom <= Screen::kRows && left >= 1 && left <= right &&
           right <= Screen::kCols;
  }
  bool operator==(const ImageRect&) const = default;
};

namespace packing {

constexpr void AppendWord(std::vector<std::uint8_t>& out, std::uint8_t low, std::uint8_t high) {
  out.push_back(low);
  out.push_back(high);
}

// The length of the run of cells equal to cells[first], at most kLongestRun.
constexpr std::size_t RunLength(std::span<const Cell> cells, std::size_t first) {
  std::size_t end = first + 1;
  while (end < cells.size() && cells[end] == cells[first] && end - first < kLongestRun) ++end;
  return end - first;
}

}  // namespace packing

// The stored image of `cells` (row by row over `rect`): header, then the stream.
constexpr std::vector<std::uint8_t> PackImage(const ImageRect& rect, std::span<const Cell> cells) {
  if (!rect.OnScreen() || cells.size() != static_cast<std::size_t>(rect.CellCount())) {
    throw std::invalid_argument("image cells do not fill the image rectangle");
  }
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(rect.top), static_cast<std::uint8_t>(rect.left),
                                static_cast<std::uint8_t>(rect.bottom), static_cast<std::uint8_t>(rect.right)};
  for (std::size_t next = 0; next < cells.size();) {
    const Cell cell = cells[next];
    const std::size_t length = packing::RunLength(cells, next);
    if (length > 1 || cell.ch == kRunMarker) {
      packing::AppendWord(out, kRunMarker, static_cast<std::uint8_t>(length - 1));
    }
    packing::AppendWord(out, cell.ch, cell.attr);
    next += length;
  }
  return out;
}

struct UnpackedImage {
  ImageRect rect;
  std::vector<Cell> cells;  // row by row
};

// The rectangle and cells of a stored image. A header that does not name a
// rectangle of the screen gives no cells; a stream that ends early gives the
// cells it holds; a run reaching past the rectangle stops at its end.
UnpackedImage UnpackImage(std::span<const std::uint8_t> image);

}  // namespace veltrano
