// Where the appointment lines stand on the main screen and in the day editor:
// rows 11-23, the time label at column 3, the 67-character line from column 12.
#pragma once

#include "store/day_record.h"

namespace veltrano {

inline constexpr int kFirstListRow = 11;
inline constexpr int kListRows = 13;
inline constexpr int kLastListRow = kFirstListRow + kListRows - 1;
inline constexpr int kLabelColumn = 3;
inline constexpr int kSlotColumn = 12;
inline constexpr int kLastSlotColumn = kSlotColumn + kSlotWidth - 1;

}  // namespace veltrano
