// The store's lookup in the form tests compare it in: the record number (0
// when the day has none) returned, the record (blank when none) kept in a
// variable of the test's own.
#pragma once

#include "store/day_file.h"

namespace veltrano {

inline int FindDayRecordInto(DataDirectory& data, DayNumber day, DayRecord& record) {
  FoundRecord found = FindDayRecord(data, day);
  record = found.record;
  return found.number;
}

}  // namespace veltrano
