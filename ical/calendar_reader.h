// Reading an iCalendar file into events: every VEVENT with its UID, its
// SUMMARY and its starts in the local time zone (TZ). UTC and TZID times are
// converted; floating times and dates, and times in a zone nobody knows, are
// taken as local. Recurrences (RRULE, RDATE, EXDATE, and RECURRENCE-ID
// overrides) are expanded over a window of local days, within a budget.
// What can be read is read: a property that cannot be is left out, an event
// that cannot be booked (no start, a reply, over its budget, an older copy of
// another) is skipped, each with a note naming its line. Only a text that is
// no calendar at all throws CalendarParseError, and then nothing is returned.
// TEXT values (SUMMARY, UID) are read from the content lines as written, so
// what velcal wrote comes back byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_numbers.h"
#include "ical/calendar_components.h"

namespace veltrano::ical {

struct LocalStart {
  DayNumber day;     // InvalidDayNumber outside the screens' days, 1900-01-01 .. 2065-11-17
  int year, month, dayOfMonth;  // the civil date, for messages
  int minute;        // 0..1439 after local midnight; 0 for an all-day event
  bool allDay;
};

struct CalendarEvent {
  std::string uid;
  std::string summary;  // UTF-8, unescaped
  int line = 0;         // of its BEGIN:VEVENT
  bool recurring = false;
  std::vector<LocalStart> starts;  // recurring: those in the window, in time order
  std::vector<std::string> notes;  // what was taken on trust (an unknown zone, ...)
  bool cancelled = false;          // STATUS:CANCELLED
  bool withdrawn = false;          // in a METHOD:CANCEL calendar: takes back what was sent before
};

// Occurrences looked at for one event at most, and for one file: a rule
// every five minutes for a year, and ten such events.
struct OccurrenceBudget {
  long event = 100'000;
  long file = 1'000'000;
};

// Local days, both included, over which recurring events are expanded.
struct ExpansionWindow {
  DayNumber first;
  DayNumber last;
};

struct CalendarReading {
  std::vector<CalendarEvent> events;  // in the order of the file
  std::vector<ReadNote> notes;        // what was left out or skipped, by line
};

CalendarReading ReadCalendar(std::string_view text, const ExpansionWindow& window,
                             OccurrenceBudget budget = {});
// The same, read from `source` a piece at a time: what is held at once is a
// component and what was read of the events so far, not the file.
CalendarReading ReadCalendar(TextSource& source, const ExpansionWindow& window, OccurrenceBudget budget = {});

}  // namespace veltrano::ical
