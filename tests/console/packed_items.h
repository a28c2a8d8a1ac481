// Reads a stored image's stream as its stored items (a cell and how many
// positions it fills), so tests can check the packing rule's invariants
// independently of the painter.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/screen.h"

namespace veltrano {

struct StoredItem {
  Cell cell;
  int count;       // positions filled
  bool marked;     // written as run marker + cell
};

inline std::vector<StoredItem> StoredItems(std::span<const std::uint8_t> image) {
  std::vector<StoredItem> items;
  for (std::size_t at = 4; at + 1 < image.size(); at += 2) {
    if (image[at] == 7 && at + 3 < image.size()) {
      items.push_back({{image[at + 2], image[at + 3]}, image[at + 1] + 1, true});
      at += 2;
    } else {
      items.push_back({{image[at], image[at + 1]}, 1, false});
    }
  }
  return items;
}

// Empty when no two consecutive items hold the same cell (the pieces of a run
// cut at 256 excepted); otherwise says where.
inline std::string RepeatedItem(std::span<const std::uint8_t> image) {
  const std::vector<StoredItem> items = StoredItems(image);
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].cell == items[i - 1].cell && items[i - 1].count != 256) {
      return "items " + std::to_string(i - 1) + " and " + std::to_string(i) + " hold the same cell";
    }
  }
  return {};
}

}  // namespace veltrano
