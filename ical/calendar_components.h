// The shape of an iCalendar text, walked line by line without recursion: its
// VCALENDARs, each with its own properties, its VTIMEZONEs and its VEVENTs as
// the content lines that make them up. What does not fit the shape (an END
// without its BEGIN, a component left open inside another's END, a calendar
// inside an event, lines outside any calendar) is left out with a note naming
// its line. Only a text that is no calendar at all is refused: no
// BEGIN:VCALENDAR, cut off before its END:VCALENDAR, a NUL byte, or
// components nested deeper than any calendar program writes them.
// Invariant: every component handed on is closed, and every sub-component in
// it too, so that libical, given one, never meets a fault of structure.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ical/content_lines.h"

namespace veltrano::ical {

// Components open at once at most (a VCALENDAR, its VTIMEZONE, that one's
// STANDARD is three; a program's own extensions add one or two).
inline constexpr int kDeepestNesting = 16;

class CalendarParseError : public std::runtime_error {
 public:
  CalendarParseError(int line, const std::string& what)
      : std::runtime_error(what), line_(line) {}
  // 0 when the fault has no one line.
  int line() const { return line_; }

 private:
  int line_;
};

// Something of the text left out (or taken on trust) while reading it.
struct ReadNote {
  int line = 0;      // where it is, from 1; 0 for none
  std::string text;  // input in it quoted visibly (Quoted)
};

struct ComponentText {
  std::string kind;  // upper case: "VEVENT", "VTIMEZONE"
  int line = 0;      // of its BEGIN
  std::vector<ContentLine> lines;  // from its BEGIN to its END, sub-components included
};

struct CalendarParts {
  int line = 0;  // of its BEGIN:VCALENDAR
  std::vector<ContentLine> properties;  // its own
  std::vector<ComponentText> timezones;
  std::vector<ComponentText> events;
};

struct CalendarStructure {
  std::vector<CalendarParts> calendars;
  std::vector<ReadNote> notes;
};

// Throws CalendarParseError for a text that is no calendar. A UTF-8
// byte-order mark at the start is passed over.
CalendarStructure ReadCalendarStructure(std::string_view text);

}  // namespace veltrano::ical
