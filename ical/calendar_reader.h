// Reading an iCalendar file into events with libical: every VEVENT with its
// UID, its SUMMARY and its starts in the local time zone (TZ). UTC and TZID
// times are converted; floating times and dates are taken as they stand.
// Recurrences (RRULE, RDATE, EXDATE, and RECURRENCE-ID overrides) are expanded
// over a window of local days.
// Invariant: the whole text is parsed before any event is given back; a text
// that does not parse throws CalendarParseError naming its line, and nothing
// else is returned.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_numbers.h"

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
  bool stepsRunOut = false;        // recurring: its rule was followed only so far (said in notes)
  bool cancelled = false;          // STATUS:CANCELLED
  bool withdrawn = false;          // in a METHOD:CANCEL calendar: takes back what was sent before
};

// Local days, both included, over which recurring events are expanded.
struct ExpansionWindow {
  DayNumber first;
  DayNumber last;
};

class CalendarParseError : public std::runtime_error {
 public:
  CalendarParseError(int line, const std::string& what)
      : std::runtime_error(what), line_(line) {}
  // 0 when the fault has no one line (the text ends too early).
  int line() const { return line_; }

 private:
  int line_;
};

std::vector<CalendarEvent> ReadCalendarEvents(std::string_view text,
                                              const ExpansionWindow& window);

// The DayNumber of a date of the days the screens show (1900-01-01 ..
// 2065-11-17); InvalidDayNumber for any other, and for a day past its
// month's end (ParseDate would run 04-31 on into May).
DayNumber DayOfCivilDate(int year, int month, int day);

}  // namespace veltrano::ical
