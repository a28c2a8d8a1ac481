// A run of screen cells read as text, for comparing whole rows at once:
// Screen::Text gives the characters, AttributesOf the colours, one byte a cell.
#pragma once

#include <string>

#include "console/screen.h"

namespace veltrano::testing {

// The attributes of `length` cells from (row, col) on, within the row.
inline std::string AttributesOf(const Screen& screen, int row, int col, int length) {
  std::string attributes;
  for (int at = col; at < col + length && at <= Screen::kCols; ++at) {
    attributes.push_back(static_cast<char>(screen.At(row, at).attr));
  }
  return attributes;
}

}  // namespace veltrano::testing
