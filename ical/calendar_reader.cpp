// Events out of libical's tree. libical is lenient: it keeps going past a
// fault and leaves an X-LIC-ERROR property where it was. Any such property
// makes the whole file a parse failure here, located by the text libical
// quotes from the bad line. Times are turned local with the C library's own
// zone (localtime_r under TZ), so velcal and the screens agree on "local".
#include "ical/calendar_reader.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace veltrano::ical {
namespace {

// Occurrences looked at per rule at most: a rule every minute for a year.
constexpr int kMostRuleSteps = 600'000;

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// The text's logical lines (folds undone), each with the number of the
// physical line it starts on, to say where a fault lies.
struct LogicalLine {
  int number;
  std::string text;
};

std::vector<LogicalLine> LogicalLines(std::string_view text) {
  std::vector<LogicalLine> lines;
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number;
    if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back().text.append(line.substr(1));
    } else {
      lines.push_back({number, std::string(line)});
    }
    pos = end + 1;
  }
  return lines;
}

// The line that holds what libical quotes after the last ": " of its message.
int LineOfQuote(const std::vector<LogicalLine>& lines, std::string_view message) {
  const std::size_t colon = message.rfind(": ");
  if (colon == std::string_view::npos) return 0;
  std::string_view quote = message.substr(colon + 2);
  while (quote.ends_with(' ')) quote.remove_suffix(1);
  if (quote.empty()) return 0;
  for (const LogicalLine& line : lines) {
    if (line.text.find(quote) != std::string::npos) return line.number;
  }
  return 0;
}

// An empty text ("SUMMARY:", an untitled event) is valid iCalendar; libical
// drops the property and notes that, which leaves the event as if it had none.
bool IsEmptyTextNote(std::string_view message) {
  for (std::string_view name : {"SUMMARY", "DESCRIPTION", "LOCATION", "COMMENT"}) {
    if (message.starts_with("No value for " + std::string(name) + " property.")) return true;
  }
  return false;
}

void ThrowFirstLibicalError(icalcomponent* component, const std::vector<LogicalLine>& lines) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
       p != nullptr; p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
    const char* message = icalproperty_get_xlicerror(p);
    const std::string text = message ? message : "unreadable property";
    if (IsEmptyTextNote(text)) continue;
    throw CalendarParseError(LineOfQuote(lines, text), text);
  }
  for (icalcomponent* c = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
    ThrowFirstLibicalError(c, lines);
  }
}

int LastLineNumber(const std::vector<LogicalLine>& lines) {
  return lines.empty() ? 0 : lines.back().number;
}

ComponentPtr ParseWhole(std::string_view text, const std::vector<LogicalLine>& lines) {
  if (text.find('\0') != std::string_view::npos) {
    throw CalendarParseError(0, "holds a NUL byte: not an iCalendar text file");
  }
  const bool looksLikeCalendar =
      std::any_of(lines.begin(), lines.end(),
                  [](const LogicalLine& l) { return l.text == "BEGIN:VCALENDAR"; });
  if (!looksLikeCalendar) {
    throw CalendarParseError(lines.empty() ? 0 : 1, "no BEGIN:VCALENDAR: not an iCalendar file");
  }
  ComponentPtr root(icalparser_parse_string(std::string(text).c_str()));
  if (!root) {
    throw CalendarParseError(LastLineNumber(lines),
                             "the text ends before its END:VCALENDAR");
  }
  ThrowFirstLibicalError(root.get(), lines);
  return root;
}

std::vector<icalcomponent*> Calendars(icalcomponent* root) {
  if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return {root};
  std::vector<icalcomponent*> calendars;
  for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
       c != nullptr; c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
    calendars.push_back(c);
  }
  return calendars;
}

LocalStart CivilStart(int year, int month, int day, int minute, bool allDay) {
  return {DayOfCivilDate(year, month, day), year, month, day, minute, allDay};
}

LocalStart ToLocal(const icaltimetype& t) {
  if (t.is_date) return CivilStart(t.year, t.month, t.day, 0, true);
  if (t.zone == nullptr) return CivilStart(t.year, t.month, t.day, t.hour * 60 + t.minute, false);
  const std::time_t moment = icaltime_as_timet_with_zone(t, t.zone);
  std::tm local{};
  ::localtime_r(&moment, &local);
  return CivilStart(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour * 60 + local.tm_min, false);
}

// One moment for comparing two times of one event, whatever zones they carry.
std::time_t MomentOf(const icaltimetype& t) {
  return icaltime_as_timet_with_zone(t, t.zone ? t.zone : icaltimezone_get_utc_timezone());
}

// The zone a TZID parameter of `property` names: the calendar's own VTIMEZONE
// first, then libical's zone database. Nothing when there is no TZID.
const icaltimezone* ZoneNamed(icalproperty* property, icalcomponent* calendar,
                              std::vector<std::string>& notes) {
  icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  if (parameter == nullptr) return nullptr;
  const char* tzid = icalparameter_get_tzid(parameter);
  if (tzid == nullptr) return nullptr;
  if (icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid)) return zone;
  if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid)) return zone;
  notes.push_back(std::string("unknown time zone ") + tzid + ": taken as local time");
  return nullptr;
}

// A time of `property` with the zone its TZID names set on it.
icaltimetype Zoned(icaltimetype t, icalproperty* property, icalcomponent* calendar,
                   std::vector<std::string>& notes) {
  if (!t.is_date && !icaltime_is_utc(t) && t.zone == nullptr) {
    if (const icaltimezone* zone = ZoneNamed(property, calendar, notes)) t.zone = zone;
  }
  return t;
}

struct EventSource {
  icalcomponent* component;
  icalcomponent* calendar;
  int line;
};

class EventExpander {
 public:
  EventExpander(const EventSource& source, const ExpansionWindow& window,
                const std::set<std::time_t>& overridden)
      : source_(source), window_(window), overridden_(overridden) {}

  CalendarEvent Expand() {
    icalcomponent* c = source_.component;
    event_.line = source_.line;
    const char* uid = icalcomponent_get_uid(c);
    const char* summary = icalcomponent_get_summary(c);
    event_.uid = uid ? uid : "";
    event_.summary = summary ? summary : "";
    event_.cancelled = icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
    event_.withdrawn = icalcomponent_get_method(source_.calendar) == ICAL_METHOD_CANCEL;
    icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (start == nullptr) throw CalendarParseError(source_.line, "a VEVENT without DTSTART");
    dtstart_ = Zoned(icalproperty_get_dtstart(start), start, source_.calendar, event_.notes);
    const bool isOverride =
        icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    event_.recurring = isOverride || HasRecurrence();
    if (!event_.recurring) {
      event_.starts.push_back(ToLocal(dtstart_));
      return std::move(event_);
    }
    Consider(dtstart_);
    ExpandRules();
    AddExtraDates();
    Order();
    return std::move(event_);
  }

 private:
  bool HasRecurrence() const {
    icalcomponent* c = source_.component;
    return icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) != nullptr ||
           icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY) != nullptr;
  }

  // False once the occurrences run past the window.
  bool Consider(icaltimetype t) {
    const LocalStart local = ToLocal(t);
    if (local.day != InvalidDayNumber && local.day > window_.last) return false;
    if (local.day == InvalidDayNumber && local.year > 2065) return false;  // past every day
    if (local.day == InvalidDayNumber || local.day < window_.first) return true;
    if (overridden_.contains(MomentOf(t))) return true;
    if (icalproperty_recurrence_is_excluded(source_.component, &dtstart_, &t)) return true;
    event_.starts.push_back(local);
    return true;
  }

  void ExpandRules() {
    icalcomponent* c = source_.component;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
      icalrecur_iterator* steps = icalrecur_iterator_new(icalproperty_get_rrule(p), dtstart_);
      if (steps == nullptr) throw CalendarParseError(source_.line, "an RRULE libical cannot expand");
      int taken = 0;
      for (icaltimetype t = icalrecur_iterator_next(steps);
           !icaltime_is_null_time(t) && taken < kMostRuleSteps;
           t = icalrecur_iterator_next(steps), ++taken) {
        t.zone = dtstart_.zone;
        if (!Consider(t)) break;
      }
      icalrecur_iterator_free(steps);
      if (taken == kMostRuleSteps) {
        event_.stepsRunOut = true;
        event_.notes.push_back("repeats more often than velcal follows (" + std::to_string(kMostRuleSteps) +
                               " steps of its rule): the occurrences after them are left out");
      }
    }
  }

  void AddExtraDates() {
    icalcomponent* c = source_.component;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
      const icaltimetype t =
          icaltime_is_null_time(value.time) ? value.period.start : value.time;
      if (!icaltime_is_null_time(t)) Consider(Zoned(t, p, source_.calendar, event_.notes));
    }
  }

  // Time order, each start once (DTSTART is also the rule's first step).
  void Order() {
    auto& starts = event_.starts;
    auto key = [](const LocalStart& s) { return std::pair(s.day, s.minute); };
    std::sort(starts.begin(), starts.end(),
              [&](const LocalStart& a, const LocalStart& b) { return key(a) < key(b); });
    starts.erase(std::unique(starts.begin(), starts.end(),
                             [&](const LocalStart& a, const LocalStart& b) {
                               return key(a) == key(b);
                             }),
                 starts.end());
  }

  EventSource source_;
  ExpansionWindow window_;
  const std::set<std::time_t>& overridden_;
  CalendarEvent event_;
  icaltimetype dtstart_{};
};

std::vector<EventSource> EventSources(icalcomponent* root, const std::vector<LogicalLine>& lines) {
  std::vector<int> beginLines;
  for (const LogicalLine& line : lines) {
    if (line.text == "BEGIN:VEVENT") beginLines.push_back(line.number);
  }
  std::vector<EventSource> sources;
  for (icalcomponent* calendar : Calendars(root)) {
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      const std::size_t n = sources.size();
      sources.push_back({c, calendar, n < beginLines.size() ? beginLines[n] : 0});
    }
  }
  return sources;
}

// The moments of the occurrences that an event with RECURRENCE-ID replaces, by UID.
std::map<std::string, std::set<std::time_t>> Overrides(const std::vector<EventSource>& sources) {
  std::map<std::string, std::set<std::time_t>> overrides;
  for (const EventSource& source : sources) {
    icalproperty* id =
        icalcomponent_get_first_property(source.component, ICAL_RECURRENCEID_PROPERTY);
    const char* uid = icalcomponent_get_uid(source.component);
    if (id == nullptr || uid == nullptr) continue;
    std::vector<std::string> ignored;
    const icaltimetype t = Zoned(icalproperty_get_recurrenceid(id), id, source.calendar, ignored);
    overrides[uid].insert(MomentOf(t));
  }
  return overrides;
}

}  // namespace

DayNumber DayOfCivilDate(int year, int month, int day) {
  if (year < 1900 || year > 2065 || month < 1 || month > 12 || day < 1 || day > 31) {
    return InvalidDayNumber;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
  const DayNumber number = ParseDate(text);
  if (number == InvalidDayNumber || number < FirstFormattableDay || number > LastFormattableDay) {
    return InvalidDayNumber;
  }
  const CalendarDate back = CalendarDateOf(number);
  return back.month == month && back.day == day ? number : InvalidDayNumber;  // 04-31 runs on
}

std::vector<CalendarEvent> ReadCalendarEvents(std::string_view text,
                                              const ExpansionWindow& window) {
  const std::vector<LogicalLine> lines = LogicalLines(text);
  const ComponentPtr root = ParseWhole(text, lines);
  const std::vector<EventSource> sources = EventSources(root.get(), lines);
  const auto overrides = Overrides(sources);
  const std::set<std::time_t> none;
  std::vector<CalendarEvent> events;
  for (const EventSource& source : sources) {
    const bool isOverride =
        icalcomponent_get_first_property(source.component, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    const char* uid = icalcomponent_get_uid(source.component);
    const auto found = uid && !isOverride ? overrides.find(uid) : overrides.end();
    events.push_back(
        EventExpander(source, window, found == overrides.end() ? none : found->second).Expand());
  }
  return events;
}

}  // namespace veltrano::ical
