// The book as `velcal remind` reads it: the appointments of a window of
// time, day by day through the store's day index (a day without a record
// costs nothing, a day with one its one record), and on from there until the
// first appointment not yet announced, up to a year ahead. Local times: a
// slot starts at its quarter hour on its day in the local time zone, so a
// daylight-saving change moves no slot.
#pragma once

#include <functional>
#include <vector>

#include "store/data_directory.h"
#include "velcal/remind_plan.h"

namespace veltrano::velcal {

// When a slot starts, by the local clock.
Seconds SlotStartTime(DayNumber day, SlotIndex slot);
// The local day of a moment (clamped to the days the screens show).
DayNumber LocalDayOf(Seconds moment);

struct BookReading {
  std::vector<Appointment> appointments;  // by start
  // Every appointment starting before this was read.
  Seconds readUntil;
};

BookReading ReadAppointments(DataDirectory& data, const ReadWindow& window,
                             const std::function<bool(const Appointment&)>& announced);

}  // namespace veltrano::velcal
