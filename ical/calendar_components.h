// The shape of an iCalendar text, walked line by line without recursion: its
// VCALENDARs, each with its own properties, its VTIMEZONEs and its VEVENTs as
// the content lines that make them up, handed on one by one. What does not fit the shape (an END
// without its BEGIN, a component left open inside another's END, a calendar
// inside an event, lines outside any calendar) is left out with a note naming
// its line. Only a text that is no calendar at all is refused: no
// BEGIN:VCALENDAR, cut off before its END:VCALENDAR, a NUL byte, or
// components nested deeper than any calendar program writes them.
// Invariant: every component handed on is closed, and every sub-component in
// it too, so that libical, given one, never meets a fault of structure.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ical/content_lines.h"

namespace veltrano::ical {

// Components open at once at most (a VCALENDAR, its VTIMEZONE, that one's
// STANDARD is three; a program's own extensions add one or two).
inline constexpr int kDeepestNesting = 16;
// Lines of one component (or of a calendar's own properties) at most: far
// past any real event, and a bound on what one component holds.
inline constexpr std::size_t kMostComponentLines = 100'000;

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
};

// What the walk hands on, each piece as soon as its END is read, so that
// nothing of a component is held after it has been taken.
class CalendarStructureSink {
 public:
  virtual ~CalendarStructureSink() = default;
  virtual void CalendarBegins(int line) = 0;
  // A VEVENT or VTIMEZONE right inside the calendar last begun.
  virtual void Component(ComponentText component) = 0;
  virtual void CalendarEnds(const CalendarParts& calendar) = 0;
};

// Walks `text`, handing its pieces to `sink`; gives back the notes of its
// structure. Throws CalendarParseError for a text that is no calendar (after
// handing on what came before the fault). A UTF-8 byte-order mark at the
// start is passed over.
std::vector<ReadNote> WalkCalendarStructure(std::string_view text, CalendarStructureSink& sink);
// The same, read from `source` a piece at a time.
std::vector<ReadNote> WalkCalendarStructure(TextSource& source, CalendarStructureSink& sink);

}  // namespace veltrano::ical
