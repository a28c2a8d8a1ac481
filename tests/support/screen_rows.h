// A run of screen cells read as text, for comparing whole rows at once:
// Screen::Text gives the characters, AttributesOf the colours, one byte a cell.
#pragma once

#include <initializer_list>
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

// Attributes written as AttributesOf reads them, one byte a cell.
inline std::string Colours(std::initializer_list<int> attributes) {
  std::string text;
  for (int attribute : attributes) text.push_back(static_cast<char>(attribute));
  return text;
}

}  // namespace veltrano::testing
