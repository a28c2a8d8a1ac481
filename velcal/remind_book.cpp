// Reading the reminder's window from the book, one day at a time.
#include "velcal/remind_book.h"

#include <algorithm>
#include <ctime>

#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "velcal/day_slots.h"

namespace veltrano::velcal {
namespace {

constexpr int kLookAheadDays = 366;

// The first slot's start on the day after `day` (past the last day: never).
Seconds FirstStartAfter(int day) {
  if (day >= LastFormattableDay) return SlotStartTime(LastFormattableDay, kSlotCount) + 24 * 3600;
  return SlotStartTime(static_cast<DayNumber>(day + 1), 1);
}

}  // namespace

Seconds SlotStartTime(DayNumber day, SlotIndex slot) {
  const CalendarDate date = CalendarDateOf(day);
  std::tm local{};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_min = SlotStartMinute(slot);  // mktime carries the minutes into hours
  local.tm_isdst = -1;                         // whatever the zone says of that day
  return static_cast<Seconds>(std::mktime(&local));
}

DayNumber LocalDayOf(Seconds moment) {
  const std::time_t time = static_cast<std::time_t>(moment);
  std::tm local{};
  ::localtime_r(&time, &local);
  const int day = DayOfCivilDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  if (day == InvalidDayNumber) return moment < 0 ? FirstFormattableDay : LastFormattableDay;
  return static_cast<DayNumber>(day);
}

BookReading ReadAppointments(DataDirectory& data, const ReadWindow& window,
                             const std::function<bool(const Appointment&)>& announced) {
  const auto appointment = [](const FilledSlot& filled) {
    return Appointment{filled.day, filled.slot, ical::SlotTextToUtf8(filled.text.View()),
                       SlotStartTime(filled.day, filled.slot)};
  };
  BookReading reading;
  const DayRange days{LocalDayOf(window.from), LocalDayOf(window.to)};
  bool wakeFound = false;
  for (const FilledSlot& filled : FilledSlotsIn(data, days)) {
    Appointment read = appointment(filled);
    if (read.startsAt < window.from) continue;
    wakeFound = wakeFound || (read.startsAt > window.to && !announced(read));
    reading.appointments.push_back(std::move(read));
  }
  // A day's slots come in slot order; the clock keeps them in order across days.
  std::stable_sort(reading.appointments.begin(), reading.appointments.end(),
                   [](const Appointment& a, const Appointment& b) { return a.startsAt < b.startsAt; });
  if (wakeFound || days.last == LastFormattableDay) {
    reading.readUntil = FirstStartAfter(days.last);
    return reading;
  }
  // On to the first one not yet announced, which sets the next wake-up.
  const DayRange ahead{static_cast<DayNumber>(days.last + 1),
                       static_cast<DayNumber>(std::min<int>(days.last + kLookAheadDays,
                                                            LastFormattableDay))};
  const std::optional<FilledSlot> next = FirstFilledSlot(
      data, ahead, [&](const FilledSlot& filled) { return !announced(appointment(filled)); });
  if (next) {
    reading.appointments.push_back(appointment(*next));
    reading.readUntil = reading.appointments.back().startsAt;
  } else {
    reading.readUntil = FirstStartAfter(ahead.last);
  }
  return reading;
}

}  // namespace veltrano::velcal
