// Events out of the calendar's structure: each VEVENT's properties through
// libical (what it cannot read left out), its text from its own lines.
// Times are turned local with the C library's own zone (localtime_r and
// mktime under TZ), so velcal and the screens agree on "local"; a time with
// no zone is a local time, so an exclusion or override in UTC still meets the
// occurrence at the same moment. A rule is followed from the window's start
// where libical can start it there (not with COUNT), and every step counts
// against the event's budget and the file's.
#include "ical/calendar_reader.h"

#include <libical/ical.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "ical/libical_component.h"
#include "ical/rule_shape.h"
#include "text/quoted_input.h"

namespace veltrano::ical {
namespace {

// How notes name an event: by its text.
std::string EventName(const std::string& summary) {
  return summary.empty() ? "an event without SUMMARY" : Quoted(summary);
}

// The value of the first property `name` of the component itself (not of a
// VALARM in it), of the lines libical did not find at fault.
std::optional<std::string_view> OwnValue(const ComponentText& component, std::string_view name,
                                         const std::set<int>& dropped) {
  int depth = 0;
  for (const ContentLine& line : component.lines) {
    const auto parts = SplitContentLine(line.text);
    if (!parts) continue;
    if (NameIs(parts->name, "BEGIN")) {
      ++depth;
    } else if (NameIs(parts->name, "END")) {
      --depth;
    } else if (depth == 1 && NameIs(parts->name, name) && !dropped.contains(line.number)) {
      return parts->value;
    }
  }
  return std::nullopt;
}

// The day may be InvalidDayNumber while the year is kept as given; Consider needs that year to
// tell a date too late from one too early.
LocalStart CivilStart(int year, int month, int day, int minute, bool allDay) {
  return {DayOfCivilDate(year, month, day), year, month, day, minute, allDay};
}

// Dates and times without a zone are taken as they stand, 14:30 becoming minute 870. Only a zoned
// time goes through the C library, which may move it to another day.
LocalStart ToLocal(const icaltimetype& t) {
  if (t.is_date) return CivilStart(t.year, t.month, t.day, 0, true);
  if (t.zone == nullptr) return CivilStart(t.year, t.month, t.day, t.hour * 60 + t.minute, false);
  const std::time_t moment = icaltime_as_timet_with_zone(t, t.zone);
  std::tm local{};
  ::localtime_r(&moment, &local);
  // struct tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
  return CivilStart(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour * 60 + local.tm_min, false);
}

// One moment for comparing two times of one event, whatever zones they carry;
// a time without one (and a date) is local.
std::time_t MomentOf(const icaltimetype& t) {
  if (t.zone != nullptr && !t.is_date) return icaltime_as_timet_with_zone(t, t.zone);
  std::tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.is_date ? 0 : t.hour;
  local.tm_min = t.is_date ? 0 : t.minute;
  local.tm_sec = t.is_date ? 0 : t.second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

std::time_t StampOf(icalcomponent* event, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(event, kind);
  if (p == nullptr) return 0;
  const icaltimetype t = kind == ICAL_LASTMODIFIED_PROPERTY ? icalproperty_get_lastmodified(p)
                                                             : icalproperty_get_dtstamp(p);
  return icaltime_is_null_time(t) ? 0 : MomentOf(t);
}

void NoteOnce(std::vector<std::string>& notes, std::string note) {
  if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(std::move(note));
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
  NoteOnce(notes, "unknown time zone " + Quoted(tzid) + ": taken as local time");
  return nullptr;
}

// A time of `property` with the zone its TZID names set on it.
icaltimetype Zoned(icaltimetype t, icalproperty* property, icalcomponent* calendar,
                   std::vector<std::string>& notes) {
  // Dates have no zone, and UTC or already zoned times must not be given a second one.
  if (!t.is_date && !icaltime_is_utc(t) && t.zone == nullptr) {
    if (const icaltimezone* zone = ZoneNamed(property, calendar, notes)) t.zone = zone;
  }
  return t;
}

// Which of several copies of one event is newer: SEQUENCE, LAST-MODIFIED, DTSTAMP.
using EventAge = std::tuple<int, std::time_t, std::time_t>;

// One VEVENT as read, as the expansion needs it.
struct Candidate {
  ComponentPtr tree;
  icalcomponent* calendar;  // holds the calendar's VTIMEZONEs
  int line;
  std::string uid, summary, method, status;
  bool isOverride;
  bool repeatsUnreadable;  // an RRULE, RDATE or EXDATE was left out
};

// What is kept of each VEVENT to the file's end, beside its place among the
// events. An event that does not repeat is worked out at once and only its
// result kept, so that a file's trees are not all held at once; a repeating
// one (or an override) waits whole for the file's end.
struct Kept {
  int line;
  bool isOverride;
  EventAge age;
  std::unique_ptr<Candidate> waiting;  // null once worked out
  bool skipped = false;
};

// What a rule costs before its first step: it bounds how many rules of one
// event libical is ever asked to follow.
constexpr long kRuleCost = 100;

// Observances of one VTIMEZONE, and dates listed in them, at most.
constexpr int kMostObservances = 100;
constexpr int kMostZoneDates = 1000;

struct Budget {
  long event;
  long& file;
};

class EventExpander {
 public:
  EventExpander(const Candidate& source, const ExpansionWindow& window,
                const std::set<std::time_t>& overridden, const OccurrenceBudget& whole, long& fileLeft)
      : source_(source), window_(window), overridden_(overridden), whole_(whole), budget_{whole.event, fileLeft} {}

  // Nothing when the event is over its budget or the file's (said in `notes`).
  std::optional<CalendarEvent> Expand(std::vector<ReadNote>& notes) {
    icalcomponent* c = source_.tree.get();
    event_.line = source_.line;
    event_.uid = source_.uid;
    event_.summary = source_.summary;
    event_.cancelled = source_.status == "CANCELLED";
    event_.withdrawn = source_.method == "CANCEL";
    icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    dtstart_ = Zoned(icalproperty_get_dtstart(start), start, source_.calendar, event_.notes);
    const bool repeats = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) != nullptr ||
                         icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY) != nullptr;
    event_.recurring = source_.isOverride || repeats || source_.repeatsUnreadable;
    if (!event_.recurring) {
      event_.starts.push_back(ToLocal(dtstart_));
      return std::move(event_);
    }
    // An override stands for one occurrence: a rule in it is not followed.
    const RuleFault fault = source_.repeatsUnreadable ? RuleFault::Unreadable : FaultOfRules();
    const bool follow = !source_.isOverride && fault == RuleFault::None;
    if (!source_.isOverride && fault == RuleFault::Unreadable) {
      notes.push_back({source_.line, EventName(source_.summary) +
                                         ": its repeats cannot all be read: only its first occurrence is kept"});
    } else if (!source_.isOverride && fault == RuleFault::Searching) {
      notes.push_back({source_.line, EventName(source_.summary) +
                                         ": repeats within the day on chosen days or hours, a rule velcal does not "
                                         "follow: only its first occurrence is kept"});
    }
    if (follow) CollectExclusions();
    Consider(dtstart_);
    if (follow && !(ExpandRules() && AddExtraDates())) {
      notes.push_back({source_.line, OverBudgetNote()});
      return std::nullopt;
    }
    Order();
    return std::move(event_);
  }

 private:
  enum class RuleFault { None, Unreadable, Searching };

  RuleFault FaultOfRules() const {
    icalcomponent* c = source_.tree.get();
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
      const icalrecurrencetype rule = icalproperty_get_rrule(p);
      if (WalksEveryUnitBetweenMatches(rule)) return RuleFault::Searching;
      icalrecur_iterator* steps = icalrecur_iterator_new(rule, dtstart_);
      if (steps == nullptr) return RuleFault::Unreadable;
      icalrecur_iterator_free(steps);
    }
    return RuleFault::None;
  }

  std::string OverBudgetNote() const {
    if (budget_.event <= 0) {
      return EventName(source_.summary) + ": repeats more often than velcal follows (" +
             std::to_string(whole_.event) + " occurrences looked at): skipped";
    }
    return EventName(source_.summary) + ": skipped: the file's repeating events reach the " +
           std::to_string(whole_.file) + " occurrences velcal looks at in one file";
  }

  // False once the budget is spent.
  bool Step() {
    --budget_.event;
    --budget_.file;
    return budget_.event > 0 && budget_.file > 0;
  }

  void CollectExclusions() {
    icalcomponent* c = source_.tree.get();
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
      const icaltimetype t = Zoned(icalproperty_get_exdate(p), p, source_.calendar, event_.notes);
      if (icaltime_is_null_time(t)) continue;
      if (t.is_date) {
        excludedDates_.insert(std::tuple(t.year, t.month, t.day));
      } else {
        excludedMoments_.insert(MomentOf(t));
      }
    }
  }

  bool Excluded(const icaltimetype& t) const {
    if (!excludedDates_.empty() && excludedDates_.contains(std::tuple(t.year, t.month, t.day))) return true;
    if (excludedMoments_.empty() && overridden_.empty()) return false;  // mktime is dear
    const std::time_t moment = MomentOf(t);
    return excludedMoments_.contains(moment) || overridden_.contains(moment);
  }

  // False once the occurrences run past the window.
  bool Consider(icaltimetype t) {
    const LocalStart local = ToLocal(t);
    if (local.day != InvalidDayNumber && local.day > window_.last) return false;
    if (local.day == InvalidDayNumber && local.year > kLastBookYear) return false;  // past every day
    if (local.day == InvalidDayNumber || local.day < window_.first) return true;
    if (!Excluded(t)) event_.starts.push_back(local);
    return true;
  }

  // Where a rule's steps may begin: two days before the window, for any
  // zone's offset from local time.
  std::optional<icaltimetype> WindowStart() const {
    const int first = window_.first - 2;
    if (first < FirstFormattableDay) return std::nullopt;
    const CalendarDate date = CalendarDateOf(first);
    icaltimetype start = dtstart_;
    start.year = date.year;
    start.month = date.month;
    start.day = date.day;
    if (!start.is_date) start.hour = start.minute = start.second = 0;
    if (icaltime_compare(start, dtstart_) <= 0) return std::nullopt;
    return start;
  }

  // False when over the budget.
  bool ExpandRules() {
    icalcomponent* c = source_.tree.get();
    const std::optional<icaltimetype> windowStart = WindowStart();
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
      const icalrecurrencetype rule = icalproperty_get_rrule(p);
      budget_.event -= kRuleCost - 1;
      budget_.file -= kRuleCost - 1;
      if (!Step()) return false;
      if (!SomeDayCanMatch(rule, CalendarDateOf(window_.first).year)) continue;  // no day it could fall on
      icalrecur_iterator* steps = icalrecur_iterator_new(rule, dtstart_);
      if (rule.count == 0 && windowStart) icalrecur_iterator_set_start(steps, *windowStart);
      bool within = true;
      for (icaltimetype t = icalrecur_iterator_next(steps); !icaltime_is_null_time(t);
           t = icalrecur_iterator_next(steps)) {
        if (!(within = Step())) break;
        t.zone = dtstart_.zone;
        if (!Consider(t)) break;
      }
      icalrecur_iterator_free(steps);
      if (!within) return false;
    }
    return true;
  }

  bool AddExtraDates() {
    icalcomponent* c = source_.tree.get();
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
      if (!Step()) return false;
      const icaldatetimeperiodtype value = icalproperty_get_rdate(p);
      const icaltimetype t =
          icaltime_is_null_time(value.time) ? value.period.start : value.time;
      if (!icaltime_is_null_time(t)) Consider(Zoned(t, p, source_.calendar, event_.notes));
    }
    return true;
  }

  // Time order, each start once (DTSTART is also the rule's first step).
  void Order() {
    auto& starts = event_.starts;
    // Day and minute alone decide order and equality; std::unique drops only neighbours, so the
    // sort has to come first.
    auto key = [](const LocalStart& s) { return std::pair(s.day, s.minute); };
    std::sort(starts.begin(), starts.end(),
              [&](const LocalStart& a, const LocalStart& b) { return key(a) < key(b); });
    starts.erase(std::unique(starts.begin(), starts.end(),
                             [&](const LocalStart& a, const LocalStart& b) {
                               return key(a) == key(b);
                             }),
                 starts.end());
  }

  const Candidate& source_;
  ExpansionWindow window_;
  const std::set<std::time_t>& overridden_;
  OccurrenceBudget whole_;
  Budget budget_;
  CalendarEvent event_;
  icaltimetype dtstart_{};
  std::set<std::tuple<int, int, int>> excludedDates_;
  std::set<std::time_t> excludedMoments_;
};

// Takes the calendar's pieces as the walk hands them on: a VTIMEZONE goes
// into its calendar's shell, an event is read at once (and, when it does not
// repeat and its zone is known, worked out and freed). What only the whole
// file decides (the calendar's METHOD, older copies, overrides) is settled
// at the end on what was kept of each event.
class CalendarRead : public CalendarStructureSink {
 public:
  CalendarRead(const ExpansionWindow& window, const OccurrenceBudget& budget)
      : window_(window), budget_(budget) {}

  template <class Text>
  CalendarReading Read(Text& text) {
    std::vector<ReadNote> structure = WalkCalendarStructure(text, *this);
    reading_.notes.insert(reading_.notes.end(), structure.begin(), structure.end());
    SkipOlderCopies();
    const auto overrides = Overrides();
    // The events stand in the file's order, one for each kept VEVENT: those
    // waiting are worked out in their place, and the skipped closed up.
    std::vector<CalendarEvent>& events = reading_.events;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      Kept& k = kept_[i];
      if (k.skipped) continue;
      if (k.waiting) {
        const Candidate& c = *k.waiting;
        const auto found = c.isOverride ? overrides.end() : overrides.find(c.uid);
        auto event = EventExpander(c, window_, found == overrides.end() ? none_ : found->second, budget_,
                                   fileLeft_)
                         .Expand(reading_.notes);
        k.waiting.reset();
        if (!event) continue;
        events[i] = std::move(*event);
      }
      if (taken != i) events[taken] = std::move(events[i]);
      ++taken;
    }
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(taken), events.end());
    std::vector<Kept>().swap(kept_);
    std::stable_sort(reading_.notes.begin(), reading_.notes.end(),
                     [](const ReadNote& a, const ReadNote& b) { return a.line < b.line; });
    return std::move(reading_);
  }

  void CalendarBegins(int) override {
    shells_.emplace_back(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    calendarFirst_ = kept_.size();
  }

  void Component(ComponentText component) override {
    icalcomponent* shell = shells_.back().get();
    if (component.kind == "VEVENT") return TakeEvent(component, shell);
    if (!ZoneIsPlain(component)) {
      Note(component.line, "a VTIMEZONE whose changes are no yearly rules (or are too many) is not followed: "
                           "left out, its zone taken from the zone database or as local time");
      return;
    }
    ParsedComponent zone = ParseComponent(component, reading_.notes);
    if (!zone.tooLarge) icalcomponent_add_component(shell, zone.tree.release());
  }

  // The calendar's own properties are read at its end: a METHOD may follow
  // its events.
  void CalendarEnds(const CalendarParts& calendar) override {
    ComponentText own{"VCALENDAR", calendar.line, {}};
    own.lines.push_back({calendar.line, "BEGIN:VCALENDAR"});
    own.lines.insert(own.lines.end(), calendar.properties.begin(), calendar.properties.end());
    own.lines.push_back({0, "END:VCALENDAR"});
    const ParsedComponent properties = ParseComponent(own, reading_.notes);
    const std::string method = UpperName(OwnValue(own, "METHOD", properties.droppedLines).value_or(""));
    const std::size_t events = kept_.size() - calendarFirst_;
    if (method == "REPLY" && events > 0) {
      Note(calendar.line, "METHOD:REPLY: the calendar answers an invitation; its " + std::to_string(events) +
                              " event(s) not taken");
    }
    for (std::size_t i = calendarFirst_; i < kept_.size(); ++i) {
      Kept& k = kept_[i];
      k.skipped = k.skipped || method == "REPLY";
      if (k.waiting) {
        k.waiting->method = method;
      } else {
        reading_.events[i].withdrawn = method == "CANCEL";
      }
    }
  }

 private:
  void Note(int line, std::string text) { reading_.notes.push_back({line, std::move(text)}); }

  // libical works out every change of a zone from its rules when a time in
  // it is first turned: only rules as zone definitions write them, and not
  // too many, are handed over.
  static bool ZoneIsPlain(const ComponentText& zone) {
    int depth = 0, observances = 0, rules = 0, dates = 0;
    for (const ContentLine& line : zone.lines) {
      const auto parts = SplitContentLine(line.text);
      if (!parts) continue;
      if (NameIs(parts->name, "BEGIN")) {
        if (++depth == 2) ++observances;
      } else if (NameIs(parts->name, "END")) {
        --depth;
      } else if (NameIs(parts->name, "RRULE")) {
        const icalrecurrencetype rule = icalrecurrencetype_from_string(std::string(parts->value).c_str());
        if (++rules > kMostObservances || !IsZoneRuleShape(rule) || !SomeDayCanMatch(rule, 1970)) return false;
      } else if (NameIs(parts->name, "RDATE")) {
        dates += 1 + static_cast<int>(std::count(parts->value.begin(), parts->value.end(), ','));
      }
    }
    return observances <= kMostObservances && dates <= kMostZoneDates;
  }

  void TakeEvent(const ComponentText& event, icalcomponent* calendar) {
    ParsedComponent parsed = ParseComponent(event, reading_.notes);
    if (parsed.tooLarge) return;  // said
    const std::set<int>& dropped = parsed.droppedLines;
    std::string summary = UnescapeText(OwnValue(event, "SUMMARY", dropped).value_or(""));
    if (icalcomponent_get_first_property(parsed.tree.get(), ICAL_DTSTART_PROPERTY) == nullptr) {
      Note(event.line, EventName(summary) + ": no DTSTART that can be read: skipped");
      return;
    }
    const auto& names = parsed.droppedNames;
    const bool repeatsUnreadable = names.contains("RRULE") || names.contains("RDATE") || names.contains("EXDATE");
    const bool isOverride =
        icalcomponent_get_first_property(parsed.tree.get(), ICAL_RECURRENCEID_PROPERTY) != nullptr;
    std::string uid = UnescapeText(OwnValue(event, "UID", dropped).value_or(""));
    std::string status = UpperName(OwnValue(event, "STATUS", dropped).value_or(""));
    auto c = std::make_unique<Candidate>(Candidate{std::move(parsed.tree), calendar, event.line, std::move(uid),
                                                   std::move(summary), "", std::move(status), isOverride,
                                                   repeatsUnreadable});
    icalcomponent* tree = c->tree.get();
    const EventAge age{icalcomponent_get_sequence(tree), StampOf(tree, ICAL_LASTMODIFIED_PROPERTY),
                       StampOf(tree, ICAL_DTSTAMP_PROPERTY)};
    Kept& k = kept_.emplace_back(Kept{event.line, isOverride, age, nullptr});
    CalendarEvent& place = reading_.events.emplace_back();
    const bool repeats = icalcomponent_get_first_property(tree, ICAL_RRULE_PROPERTY) != nullptr ||
                         icalcomponent_get_first_property(tree, ICAL_RDATE_PROPERTY) != nullptr;
    if (isOverride || repeats || repeatsUnreadable || !StartZoneKnown(tree, calendar)) {
      k.waiting = std::move(c);
      return;
    }
    std::optional<CalendarEvent> ready = EventExpander(*c, window_, none_, budget_, fileLeft_).Expand(reading_.notes);
    if (!ready) {
      k.skipped = true;
      return;
    }
    place = std::move(*ready);
    place.starts.shrink_to_fit();
  }

  const std::string& Uid(std::size_t i) const {
    return kept_[i].waiting ? kept_[i].waiting->uid : reading_.events[i].uid;
  }
  const std::string& Summary(std::size_t i) const {
    return kept_[i].waiting ? kept_[i].waiting->summary : reading_.events[i].summary;
  }

  // Whether the zone of the event's start is known now: none, or one of the
  // calendar's VTIMEZONEs read so far. Otherwise the event waits for the
  // file's end, where a VTIMEZONE after it still counts.
  static bool StartZoneKnown(icalcomponent* event, icalcomponent* calendar) {
    icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    icalparameter* tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER);
    const char* name = tzid != nullptr ? icalparameter_get_tzid(tzid) : nullptr;
    return name == nullptr || icalcomponent_get_timezone(calendar, name) != nullptr;
  }

  // Of several events with one UID and no RECURRENCE-ID, the newest: the
  // highest SEQUENCE, then the latest LAST-MODIFIED, then DTSTAMP, then the
  // last in the file.
  void SkipOlderCopies() {
    std::map<std::string_view, std::size_t> newest;  // the UIDs stay put in the candidates
    auto age = [&](std::size_t i) { return std::tuple_cat(kept_[i].age, std::tuple(i)); };
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].isOverride || Uid(i).empty()) continue;
      auto [at, fresh] = newest.try_emplace(Uid(i), i);
      if (!fresh && age(i) > age(at->second)) at->second = i;
    }
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      Kept& k = kept_[i];
      if (k.isOverride || Uid(i).empty() || newest.at(Uid(i)) == i) continue;
      k.skipped = true;
      Note(k.line, EventName(Summary(i)) + ": an older copy of the event of line " +
                       std::to_string(kept_[newest.at(Uid(i))].line) +
                       " (one UID; SEQUENCE, LAST-MODIFIED and DTSTAMP tell which is newer): skipped");
    }
  }

  // The moments of the occurrences that an event with RECURRENCE-ID replaces,
  // by UID, once every zone of the file is known.
  std::map<std::string, std::set<std::time_t>> Overrides() const {
    std::map<std::string, std::set<std::time_t>> overrides;
    for (const Kept& k : kept_) {
      if (!k.isOverride) continue;
      const Candidate& c = *k.waiting;
      icalproperty* id = icalcomponent_get_first_property(c.tree.get(), ICAL_RECURRENCEID_PROPERTY);
      std::vector<std::string> ignored;
      overrides[c.uid].insert(MomentOf(Zoned(icalproperty_get_recurrenceid(id), id, c.calendar, ignored)));
    }
    return overrides;
  }

  ExpansionWindow window_;
  OccurrenceBudget budget_;
  long fileLeft_ = budget_.file;
  const std::set<std::time_t> none_;
  CalendarReading reading_;
  std::vector<ComponentPtr> shells_;
  std::vector<Kept> kept_;  // one for each VEVENT read: small, so a vector (a deque of small blocks costs more)
  std::size_t calendarFirst_ = 0;  // the first VEVENT of the calendar being read
};

}  // namespace

CalendarReading ReadCalendar(std::string_view text, const ExpansionWindow& window,
                             OccurrenceBudget budget) {
  return CalendarRead(window, budget).Read(text);
}

CalendarReading ReadCalendar(TextSource& source, const ExpansionWindow& window, OccurrenceBudget budget) {
  return CalendarRead(window, budget).Read(source);
}

}  // namespace veltrano::ical
