// Writing slot events as text. The writer is our own (an export of 200,000
// events must cost little more than reading vl.dat); the tests hold it to
// libical's parser.
#include "ical/slot_event.h"

#include <cstdio>

#include "ical/calendar_reader.h"
#include "ical/content_lines.h"
#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "text/whole_number.h"

namespace veltrano::ical {
namespace {

// Written by AppendEventUid and demanded by ParseEventUid. With another prefix, UIDs already in a
// calendar would no longer be recognised.
constexpr std::string_view kUidPrefix = "velcal-";

// "YYYYMMDD"; the last day asked for is kept, since an export asks for each
// day once per filled slot.
void AppendDatePart(std::string& out, DayNumber day) {
  // Kept per thread, so concurrent exports cannot mix their dates. Starting from InvalidDayNumber
  // makes the first real day differ and get formatted.
  thread_local DayNumber lastDay = InvalidDayNumber;
  thread_local char lastText[16];
  if (day != lastDay) {
    const CalendarDate date = CalendarDateOf(day);
    std::snprintf(lastText, sizeof lastText, "%04d%02d%02d", date.year, date.month, date.day);
    lastDay = day;
  }
  out.append(lastText, 8);
}

// "HHMM".
void AppendClockPart(std::string& out, SlotIndex slot) {
  // Slot 1 starts at minute 420, so hour 7 and rest 0 give "0700". Both parts are padded to two
  // digits, because ParseEventUid reads them at fixed places.
  const int minute = SlotStartMinute(slot);
  const int hour = minute / 60;
  const int rest = minute % 60;
  const char text[4] = {static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10),
                        static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10)};
  out.append(text, 4);
}

void AppendSlotStart(std::string& out, DayNumber day, SlotIndex slot) {
  AppendDatePart(out, day);
  out.append(1, 'T');
  AppendClockPart(out, slot);
  // Seconds are always zero, and no "Z" follows: that letter would turn the local time into UTC.
  out.append("00");
}

}  // namespace

SlotEvent EventOfSlot(const DayRecord& record, SlotIndex slot) {
  return {record.Day(), slot, SlotTextToUtf8(record.At(slot).View())};
}

std::string EventUid(std::string_view directoryId, DayNumber day, SlotIndex slot) {
  std::string uid;
  AppendEventUid(uid, directoryId, day, slot);
  return uid;
}

void AppendEventUid(std::string& out, std::string_view directoryId, DayNumber day, SlotIndex slot) {
  out.append(kUidPrefix).append(directoryId).append(1, '-');
  AppendDatePart(out, day);
  out.append(1, '-');
  AppendClockPart(out, slot);
}

std::optional<SlotPlace> ParseEventUid(std::string_view directoryId, std::string_view uid) {
  if (!uid.starts_with(kUidPrefix)) return std::nullopt;
  uid.remove_prefix(kUidPrefix.size());
  // The 14 characters are "-YYYYMMDD-HHMM": 1 + 8 + 1 + 4. Fixing the length here keeps every
  // index and substr below in range, and turns away a longer id that merely begins with this one.
  if (!uid.starts_with(directoryId) || uid.size() != directoryId.size() + 14) return std::nullopt;
  uid.remove_prefix(directoryId.size());
  if (uid[0] != '-' || uid[9] != '-') return std::nullopt;
  // After the id, "-20240315-0915" has its year at 1, month at 5, day at 7, hour at 10 and minute
  // at 12.
  const auto year = WholeNumber<int>(uid.substr(1, 4));
  const auto month = WholeNumber<int>(uid.substr(5, 2));
  const auto dayOfMonth = WholeNumber<int>(uid.substr(7, 2));
  const auto hour = WholeNumber<int>(uid.substr(10, 2));
  const auto minute = WholeNumber<int>(uid.substr(12, 2));
  if (!year || !month || !dayOfMonth || !hour || !minute) return std::nullopt;
  const DayNumber day = DayOfCivilDate(*year, *month, *dayOfMonth);
  const std::optional<SlotIndex> slot = SlotStartingAt(*hour * 60 + *minute);
  // Digits alone do not make a place: the date and the slot lookup can each still fail, and then
  // the UID counts as foreign.
  if (day == InvalidDayNumber || !slot) return std::nullopt;
  return SlotPlace{day, *slot};
}

std::string UtcStampText(std::time_t moment) {
  // gmtime_r fills this local struct, where gmtime would share one static buffer between threads.
  std::tm utc{};
  ::gmtime_r(&moment, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

void AppendCalendarBegin(std::string& out) {
  out.append("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
  AppendContentLine(out, "PRODID", kProductId);
}

void AppendCalendarEnd(std::string& out) { out.append("END:VCALENDAR\r\n"); }

// Appends only the VEVENT, so the caller must place it between AppendCalendarBegin and
// AppendCalendarEnd, as CalendarOfOneEvent does.
void AppendEvent(std::string& out, const SlotEvent& event, std::string_view uid,
                 std::string_view stamp) {
  out.append("BEGIN:VEVENT\r\n");
  AppendContentLine(out, "UID", uid);
  AppendContentLine(out, "DTSTAMP", stamp);
  thread_local std::string value;  // one buffer for every event's values
  value.clear();
  AppendSlotStart(value, event.day, event.slot);
  AppendContentLine(out, "DTSTART", value);
  out.append("DURATION:PT15M\r\n");
  // The start time is already in `out`, so the buffer can be reused for the summary.
  value.clear();
  // The summary is the only free text in the event, so it alone is escaped; the other values go in
  // as they are.
  AppendEscapedText(value, event.summary);
  AppendContentLine(out, "SUMMARY", value);
  out.append("END:VEVENT\r\n");
}

std::string CalendarOfOneEvent(const SlotEvent& event, std::string_view uid,
                               std::string_view stamp) {
  std::string out;
  // Only a first guess at the size, to spare regrowing; a longer event still fits.
  out.reserve(320);
  AppendCalendarBegin(out);
  AppendEvent(out, event, uid, stamp);
  AppendCalendarEnd(out);
  return out;
}

}  // namespace veltrano::ical
