// One filled slot as an iCalendar event, and the calendar objects around it.
// A slot means a local quarter hour wherever the user is, so DTSTART is a
// floating local date-time with DURATION PT15M. The UID names the data
// directory, the day and the slot, never the text: an edited slot stays the
// same event for every calendar that syncs it.
// Invariant: EventUid and ParseEventUid are inverse for every day and slot.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/day_numbers.h"
#include "store/day_record.h"

namespace veltrano::ical {

inline constexpr std::string_view kProductId = "-//Veltrano//velcal//EN";

struct SlotEvent {
  DayNumber day;
  SlotIndex slot;
  std::string summary;  // UTF-8, trailing blanks removed
};

// The event of slot `slot` of `record`; its text through the code-page table.
SlotEvent EventOfSlot(const DayRecord& record, SlotIndex slot);

// "velcal-<directory id>-YYYYMMDD-HHMM": only letters, digits and "-", so a
// vdir can use it as a file name as it stands.
std::string EventUid(std::string_view directoryId, DayNumber day, SlotIndex slot);
void AppendEventUid(std::string& out, std::string_view directoryId, DayNumber day, SlotIndex slot);
struct SlotPlace {
  DayNumber day;
  SlotIndex slot;
};
// The day and slot of a UID that EventUid made for `directoryId`; nothing for
// any other UID.
std::optional<SlotPlace> ParseEventUid(std::string_view directoryId, std::string_view uid);

// "YYYYMMDDTHHMMSSZ", a moment in UTC (for DTSTAMP).
std::string UtcStampText(std::time_t moment);

void AppendCalendarBegin(std::string& out);
void AppendCalendarEnd(std::string& out);
// One VEVENT. `stamp` is a UtcStampText.
void AppendEvent(std::string& out, const SlotEvent& event, std::string_view uid,
                 std::string_view stamp);
// A VCALENDAR holding the one event: the content of one vdir item.
std::string CalendarOfOneEvent(const SlotEvent& event, std::string_view uid,
                               std::string_view stamp);

}  // namespace veltrano::ical
