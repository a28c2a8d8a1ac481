// The book as the sync reads it: of the first record of every day (the one the
// screens show), the slots that are not all blanks; a few bytes per
// appointment rather than a whole record per day.
#pragma once

#include <map>
#include <set>
#include <utility>

#include "store/day_record.h"

namespace veltrano::sync {

class BookDays {
 public:
  // A later record of a day already taken is passed over.
  void Take(const DayRecord& record);
  // A blank slot for a day without a record.
  Slot SlotAt(DayNumber day, SlotIndex slot) const;
  const std::map<std::pair<DayNumber, SlotIndex>, Slot>& Slots() const { return slots_; }

 private:
  std::set<DayNumber> days_;
  std::map<std::pair<DayNumber, SlotIndex>, Slot> slots_;
};

}  // namespace veltrano::sync
