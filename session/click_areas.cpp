// Click areas: the first matching rectangle of a table wins.
#include "session/click_areas.h"

namespace veltrano {

int KeyForClick(std::span<const ClickArea> areas, int key, int row, int col) {
  for (const ClickArea& area : areas) {
    if (row >= area.firstRow && row <= area.lastRow && col >= area.firstCol &&
        col <= area.lastCol) {
      return area.key;
    }
  }
  return key;
}

}  // namespace veltrano
