// One pass over the content lines with a stack of the components open. A
// VEVENT or VTIMEZONE right inside a VCALENDAR is collected line by line;
// every other direct child of a calendar (VTODO, VJOURNAL, ...) is passed
// over. A misplaced component is walked (its END is found) but kept out.
#include "ical/calendar_components.h"

#include <algorithm>
#include <optional>

#include "text/quoted_input.h"

namespace veltrano::ical {
namespace {

// A component's name as notes give it: quoted when it is no plain name.
std::string KindText(const std::string& kind) {
  // Only capitals, digits and '-' pass as plain. An empty name fails too, so a bare "BEGIN:" shows
  // up in a note as quotes, not as a gap.
  const bool plain = !kind.empty() && std::all_of(kind.begin(), kind.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  return plain ? kind : Quoted(kind);
}

// Empty text counts as blank as well, because nothing is found in it.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

int LineOfByte(std::string_view text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

std::string LineSpan(int first, int last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + "-" + std::to_string(last);
}

struct Open {
  std::string kind;
  int line;
  bool kept;                // false: misplaced, walked but left out
  std::size_t collectedAt;  // lines of the collected component before its BEGIN
};

// Good for one walk: the state is not reset at the start and Walk moves the notes out. The bottom
// of a non-empty stack is a VCALENDAR, since Begin lets nothing else onto an empty one.
class StructureWalk {
 public:
  explicit StructureWalk(CalendarStructureSink& sink) : sink_(sink) {}

  std::vector<ReadNote> Walk(ContentLineReader& reader) {
    ContentLine line;
    while (reader.Next(line)) Take(line);
    // Tested before the open stack, so a text that has a NUL and is also unfinished is reported
    // for the NUL. By now the sink may already have been given components.
    if (reader.NulLine() != 0) {
      throw CalendarParseError(reader.NulLine(), "holds a NUL byte: not an iCalendar text file");
    }
    if (!open_.empty()) {
      throw CalendarParseError(reader.LastLineNumber(), "the text ends before its END:VCALENDAR");
    }
    if (!sawCalendar_ && reader.LastLineNumber() == 0) {
      throw CalendarParseError(0, "empty (no BEGIN:VCALENDAR): not an iCalendar file");
    }
    if (!sawCalendar_) throw CalendarParseError(1, "no BEGIN:VCALENDAR: not an iCalendar file");
    // Lines after the last END:VCALENDAR have no later BEGIN to report them, so their note is made
    // here.
    NoteOutside();
    return std::move(notes_);
  }

 private:
  void Note(int line, std::string text) { notes_.push_back({line, std::move(text)}); }

  void Take(ContentLine& line) {
    if (IsBlank(line.text)) return;
    const std::optional<ContentLineParts> parts = SplitContentLine(line.text);
    if (parts && NameIs(parts->name, "BEGIN")) return Begin(line, UpperName(parts->value));
    if (parts && NameIs(parts->name, "END")) return End(line, UpperName(parts->value));
    // Comes before the test for unsplittable lines, so that junk around the calendars joins one
    // outside run instead of getting a note per line.
    if (open_.empty()) return Outside(line.number);
    if (!parts) {
      if (Kept()) Note(line.number, Quoted(line.text) + " is no content line (NAME:VALUE): left out");
      return;
    }
    if (open_.size() == 1) {
      // Set even when the line is then dropped because the calendar is full, so a later unmatched
      // END still names the right span.
      if (strayFrom_ == 0) strayFrom_ = line.number;
      if (calendar_.properties.size() < kMostComponentLines) {
        calendar_.properties.push_back(std::move(line));
      } else if (calendar_.properties.size() == kMostComponentLines && !calendarFull_) {
        // The flag keeps this to one note per calendar, however many lines follow.
        calendarFull_ = true;
        Note(line.number, "the calendar's own properties pass " + std::to_string(kMostComponentLines) +
                              " lines: the rest left out");
      }
      return;
    }
    if (Collecting()) Collect(line);
  }

  void Begin(ContentLine& line, const std::string& kind) {
    if (open_.empty()) {
      if (kind != "VCALENDAR") return Outside(line.number);
      // Flushed before the calendar opens, so each gap between calendars gets its own note with
      // its own span.
      NoteOutside();
      sawCalendar_ = true;
      calendar_ = CalendarParts{line.number, {}};
      calendarFull_ = false;
      sink_.CalendarBegins(line.number);
      open_.push_back({kind, line.number, true, 0});
      strayFrom_ = 0;
      return;
    }
    if (static_cast<int>(open_.size()) >= kDeepestNesting) {
      throw CalendarParseError(line.number, "components nested more than " +
                                                std::to_string(kDeepestNesting) +
                                                " deep: not a calendar velcal reads");
    }
    // A VTIMEZONE deeper down is not misplaced: inside a VEVENT it is collected as part of that
    // event, elsewhere it is passed over with what surrounds it.
    const bool misplaced = kind == "VCALENDAR" || (kind == "VEVENT" && open_.size() != 1);
    // Inside something already left out there is no further note; the outer one covers it.
    if (misplaced && Kept()) {
      Note(line.number, "BEGIN:" + KindText(kind) + " inside the " + KindText(open_.back().kind) + " of line " +
                            std::to_string(open_.back().line) + ": left out with all it holds");
    }
    // Whether to collect is decided at this level alone; deeper components go along with the
    // direct child that holds them.
    if (open_.size() == 1) {
      strayFrom_ = 0;
      collecting_ = !misplaced && (kind == "VEVENT" || kind == "VTIMEZONE");
      if (collecting_) collected_ = ComponentText{kind, line.number, {}};
    }
    // Kept() still speaks of the parent here, so whatever opens inside a left-out component is
    // left out too. Misplaced ones are pushed all the same, so that their END closes them and not
    // an outer component of the same name.
    open_.push_back({kind, line.number, Kept() && !misplaced, collected_.lines.size()});
    if (Collecting()) Collect(line);
  }

  void End(ContentLine& line, const std::string& kind) {
    if (open_.empty()) return Outside(line.number);
    // Searched from the innermost outwards, so an END closes the nearest open component of its
    // name.
    auto match = std::find_if(open_.rbegin(), open_.rend(), [&](const Open& o) { return o.kind == kind; });
    if (match == open_.rend()) return Unmatched(line.number, kind);
    // Index of the match from the bottom. With VCALENDAR, VEVENT, VALARM open, END:VEVENT gives 2
    // - 1 = 1, and the loop drops the VALARM until two are left.
    const std::size_t depth = static_cast<std::size_t>(open_.rend() - match) - 1;
    while (open_.size() > depth + 1) LeaveUnclosed(line.number, kind);
    // Must precede Close, which hands the component over: the END line belongs to it, and if this
    // line passes the limit, Close has to see kept already cleared.
    if (Collecting()) Collect(line);
    Close();
  }

  // A component longer than any real one is left out as it is walked, so
  // that what is held stays bounded.
  void Collect(ContentLine& line) {
    if (collected_.lines.size() < kMostComponentLines) {
      collected_.lines.push_back(std::move(line));
      return;
    }
    Note(collected_.line, "the " + collected_.kind + " here passes " + std::to_string(kMostComponentLines) +
                              " lines: left out");
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<ContentLine>().swap(collected_.lines);
    // Starts at 1 to spare the calendar itself, whose later components are still collected.
    for (std::size_t i = 1; i < open_.size(); ++i) open_[i].kept = false;
    collecting_ = false;
  }

  // A component still open where an END of one around it comes: left out.
  void LeaveUnclosed(int endLine, const std::string& endKind) {
    const Open& inner = open_.back();
    if (inner.kept) {
      Note(inner.line, "BEGIN:" + KindText(inner.kind) + " has no END:" + KindText(inner.kind) +
                           " before the END:" + KindText(endKind) + " of line " + std::to_string(endLine) + ": left out");
    }
    // Cuts back to the lines before the inner BEGIN. A VALARM opened after 5 collected lines and
    // lacking its END leaves those 5, and the event goes on without the alarm.
    if (Collecting()) collected_.lines.resize(inner.collectedAt);
    if (open_.size() == 2) collecting_ = false;
    open_.pop_back();
  }

  // Components reach the sink as each one ends, the calendar's own properties only with its END,
  // because they may also stand between or after the components.
  void Close() {
    const bool kept = open_.back().kept;
    if (open_.size() == 2 && collecting_ && kept) sink_.Component(std::move(collected_));
    if (open_.size() == 2) collecting_ = false;
    if (open_.size() == 1) sink_.CalendarEnds(calendar_);
    open_.pop_back();
    strayFrom_ = 0;
  }

  // "END:VEVENT" with no VEVENT open. Right inside a calendar, the lines since
  // the last component are what the missing BEGIN would have held.
  void Unmatched(int line, const std::string& kind) {
    if (!Kept()) return;
    std::string what = "END:" + KindText(kind) + " without its BEGIN:" + KindText(kind) + ": ";
    if (open_.size() == 1 && strayFrom_ != 0) {
      auto& own = calendar_.properties;
      const auto stray = std::find_if(own.begin(), own.end(),
                                      [&](const ContentLine& l) { return l.number >= strayFrom_; });
      what += "it and " + LineSpan(strayFrom_, line - 1) + " before it ";
      own.erase(stray, own.end());
    }
    Note(line, what + "left out");
    strayFrom_ = 0;
  }

  void Outside(int line) {
    // Line numbers start at 1, so 0 can mean that no run is open.
    if (outsideFrom_ == 0) outsideFrom_ = line;
    outsideTo_ = line;
  }

  void NoteOutside() {
    if (outsideFrom_ == 0) return;
    Note(outsideFrom_, LineSpan(outsideFrom_, outsideTo_) +
                           " outside BEGIN:VCALENDAR .. END:VCALENDAR: left out");
    outsideFrom_ = outsideTo_ = 0;
  }

  bool Kept() const { return !open_.empty() && open_.back().kept; }
  // Both are needed: a misplaced component inside a collected event makes Kept() false until its
  // END, then collecting resumes where it stopped.
  bool Collecting() const { return collecting_ && Kept(); }

  CalendarStructureSink& sink_;
  std::vector<ReadNote> notes_;
  std::vector<Open> open_;
  CalendarParts calendar_;
  ComponentText collected_;
  bool collecting_ = false;
  bool calendarFull_ = false;
  bool sawCalendar_ = false;
  int strayFrom_ = 0;  // the first calendar-level line since the last component
  int outsideFrom_ = 0, outsideTo_ = 0;
};

}  // namespace

std::vector<ReadNote> WalkCalendarStructure(std::string_view text, CalendarStructureSink& sink) {
  // The whole text is at hand, so a NUL is refused before the sink hears anything; the overload on
  // a source finds it only while reading.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    throw CalendarParseError(LineOfByte(text, nul), "holds a NUL byte: not an iCalendar text file");
  }
  ContentLineReader reader(text);
  return StructureWalk(sink).Walk(reader);
}

std::vector<ReadNote> WalkCalendarStructure(TextSource& source, CalendarStructureSink& sink) {
  ContentLineReader reader(source);
  return StructureWalk(sink).Walk(reader);
}

}  // namespace veltrano::ical
