// Click areas: the first matching rectangle of a table wins.
#include "session/click_areas.h"

namespace veltrano {

int KeyForClick(const ClickTable& table, int key, int row, int col) {
  for (const Legend& legend : table.legends) {
    for (const LegendClick& click : legend.clicks) {
      if (AreaOf(legend, click).Holds(row, col)) return click.key;
    }
  }
  for (const ClickArea& area : table.areas) {
    if (area.Holds(row, col)) return area.key;
  }
  return key;
}

}  // namespace veltrano
