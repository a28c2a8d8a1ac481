// velcal's reading of vl.dat: the filled slots of a range of days, in date
// order and slot order, from each day's first record (as the main screen
// shows a day stored twice). Reads whole records under the store's shared
// lock and never creates vl.dat.
// A short range goes through the day index, record by record; a long one is
// one sequential pass of the file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/data_directory.h"
#include "store/day_record.h"
#include "velcal/command_dates.h"

namespace veltrano::velcal {

struct FilledSlot {
  DayNumber day;
  SlotIndex slot;
  Slot text;  // as stored, 67 bytes
};

std::vector<FilledSlot> FilledSlotsIn(DataDirectory& data, const DayRange& range);

// The first filled slot in range, in date and slot order, that `wanted`
// takes: the days are read through the index only until it is found.
std::optional<FilledSlot> FirstFilledSlot(DataDirectory& data, const DayRange& range,
                                          const std::function<bool(const FilledSlot&)>& wanted);

}  // namespace veltrano::velcal
