// Reading the reminder's window from the book, one day at a time.
#include "velcal/remind_book.h"

#include <algorithm>
#include <ctime>

#include "ical/calendar_reader.h"
#include "ical/local_slot.h"
#include "ical/slot_text.h"
#include "velcal/day_slots.h"

namespace veltrano::velcal {
namespace {

constexpr int kLookAheadDays = 366;

}  // namespace

Seconds SlotStartTime(DayNumber day, SlotIndex slot) {
  const CalendarDate date = CalendarDateOf(day);
  std::tm local{};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_min = ical::SlotStartMinute(slot);  // mktime carries the minutes into hours
  local.tm_isdst = -1;                         // whatever the zone says of that day
  return static_cast<Seconds>(std::mktime(&local));
}

DayNumber LocalDayOf(Seconds moment) {
  const std::time_t time = static_cast<std::time_t>(moment);
  std::tm local{};
  ::localtime_r(&time, &local);
  const int day = ical::DayOfCivilDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  if (day == InvalidDayNumber) return moment < 0 ? FirstFormattableDay : LastFormattableDay;
  return static_cast<DayNumber>(day);
}

BookReading ReadAppointments(DataDirectory& data, const ReadWindow& window,
                             const std::function<bool(const Appointment&)>& announced) {
  BookReading reading;
  const int firstDay = LocalDayOf(window.from);
  const int windowLastDay = LocalDayOf(window.to);
  const int lastDay = std::min<int>(windowLastDay + kLookAheadDays, LastFormattableDay);
  int day = firstDay;
  for (bool wakeFound = false; day <= lastDay && !(wakeFound && day > windowLastDay); ++day) {
    if (!IsBookDay(day)) continue;
    const DayNumber number = static_cast<DayNumber>(day);
    for (const FilledSlot& filled : FilledSlotsIn(data, {number, number})) {
      Appointment appointment{number, filled.slot, ical::SlotTextToUtf8(filled.text.View()),
                              SlotStartTime(number, filled.slot)};
      if (appointment.startsAt < window.from) continue;
      if (appointment.startsAt > window.to && !announced(appointment)) wakeFound = true;
      reading.appointments.push_back(std::move(appointment));
    }
  }
  reading.readUntil = day > LastFormattableDay ? SlotStartTime(LastFormattableDay, kSlotCount) + 1
                                              : SlotStartTime(static_cast<DayNumber>(day), 1);
  // A day's slots come in slot order; the clock keeps them in order across days.
  std::stable_sort(reading.appointments.begin(), reading.appointments.end(),
                   [](const Appointment& a, const Appointment& b) { return a.startsAt < b.startsAt; });
  return reading;
}

}  // namespace veltrano::velcal
