// Parse, change the event's text, change marks and (when it moves) its times,
// write back; the rest of the tree untouched. Times are moved as moments, so
// a start in another zone or in UTC moves by exactly what the local start
// moves, and the end keeps its distance from the start.
#include "ical/event_rewrite.h"

#include <libical/ical.h>

#include <ctime>
#include <memory>

#include "store/slot_times.h"

namespace veltrano::ical {
namespace {

// Edits one event inside a parsed libical tree and prints the whole tree again, so properties it
// never touches are carried along. The root is owned by a smart pointer that frees the tree on
// every way out, while the event found by UID is only a pointer into it.
struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// Gives the first match in file order, or null. The result belongs to `calendar` and must not be
// freed or outlive it.
icalcomponent* EventWithUid(icalcomponent* calendar, std::string_view uid) {
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       event != nullptr; event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    const char* its = icalcomponent_get_uid(event);
    if (its != nullptr && uid == its) return event;
  }
  return nullptr;
}

// The zone a TZID parameter names, the calendar's own VTIMEZONE first. An
// unknown zone is none: its times are taken as local, as the reader takes them.
const icaltimezone* ZoneOf(icalproperty* property, icalcomponent* calendar) {
  icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  const char* tzid = parameter != nullptr ? icalparameter_get_tzid(parameter) : nullptr;
  if (tzid == nullptr) return nullptr;
  if (icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid)) return zone;
  return icaltimezone_get_builtin_timezone(tzid);
}

icaltimetype TimeOf(icalproperty* property, icalcomponent* calendar) {
  icaltimetype t = icalproperty_isa(property) == ICAL_DTSTART_PROPERTY ? icalproperty_get_dtstart(property)
                                                                            : icalproperty_get_dtend(property);
  if (!t.is_date && t.zone == nullptr) t.zone = ZoneOf(property, calendar);
  return t;
}

void SetTime(icalproperty* property, const icaltimetype& t) {
  if (icalproperty_isa(property) == ICAL_DTSTART_PROPERTY) {
    icalproperty_set_dtstart(property, t);
  } else {
    icalproperty_set_dtend(property, t);
  }
}

// Floating times are local (TZ) times, as everywhere in velcal.
std::time_t MomentOf(const icaltimetype& t) {
  if (t.zone != nullptr) return icaltime_as_timet_with_zone(t, t.zone);
  std::tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// `moment` written as `like` is: in its zone, in UTC, or floating local.
icaltimetype InTheFormOf(std::time_t moment, const icaltimetype& like) {
  if (like.zone != nullptr) {
    icaltimetype t = icaltime_from_timet_with_zone(moment, 0, like.zone);
    t.zone = like.zone;  // libical leaves it marked UTC after converting
    return t;
  }
  std::tm local{};
  ::localtime_r(&moment, &local);
  icaltimetype t = icaltime_null_time();
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  return t;
}

icaltimetype LocalSlotStart(const SlotPlace& place, bool asDate) {
  const CalendarDate date = CalendarDateOf(place.day);
  icaltimetype t = icaltime_null_time();
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.is_date = asDate ? 1 : 0;
  if (!asDate) {
    t.hour = SlotStartMinute(place.slot) / 60;
    t.minute = SlotStartMinute(place.slot) % 60;
  }
  return t;
}

void RemoveAll(icalcomponent* event, icalproperty_kind kind) {
  while (icalproperty* p = icalcomponent_get_first_property(event, kind)) {
    icalcomponent_remove_property(event, p);
    icalproperty_free(p);
  }
}

// An all-day event taken to a timed slot becomes that quarter hour.
void MakeTimed(icalcomponent* event, icalproperty* start, const SlotPlace& place) {
  icalproperty_remove_parameter_by_kind(start, ICAL_VALUE_PARAMETER);
  icalproperty_set_dtstart(start, LocalSlotStart(place, false));
  RemoveAll(event, ICAL_DTEND_PROPERTY);
  RemoveAll(event, ICAL_DURATION_PROPERTY);
  icalcomponent_add_property(event, icalproperty_new_duration(icaldurationtype_from_int(kSlotMinutes * 60)));
}

// False when the event has no start to move.
bool MoveStart(icalcomponent* event, icalcomponent* calendar, const SlotPlace& place) {
  icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  if (start == nullptr) return false;
  icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
  const icaltimetype oldStart = TimeOf(start, calendar);
  if (oldStart.is_date && place.slot != 1) {
    MakeTimed(event, start, place);
    return true;
  }
  if (oldStart.is_date) {
    const icaltimetype newStart = LocalSlotStart(place, true);
    const int days = static_cast<int>((icaltime_as_timet(newStart) - icaltime_as_timet(oldStart)) / 86400);
    icalproperty_set_dtstart(start, newStart);
    if (end != nullptr) {
      icaltimetype newEnd = TimeOf(end, calendar);
      icaltime_adjust(&newEnd, days, 0, 0, 0);
      SetTime(end, newEnd);
    }
    return true;
  }
  const std::time_t newMoment = MomentOf(LocalSlotStart(place, false));
  const std::time_t shift = newMoment - MomentOf(oldStart);
  SetTime(start, InTheFormOf(newMoment, oldStart));
  if (end != nullptr) {
    const icaltimetype oldEnd = TimeOf(end, calendar);
    SetTime(end, InTheFormOf(MomentOf(oldEnd) + shift, oldEnd));
  }
  return true;
}

void SetLastModified(icalcomponent* event, const icaltimetype& when) {
  if (icalproperty* p = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY)) {
    icalproperty_set_lastmodified(p, when);
  } else {
    icalcomponent_add_property(event, icalproperty_new_lastmodified(when));
  }
}

}  // namespace

std::optional<std::string> RewrittenEvent(std::string_view calendar, std::string_view uid,
                                          const EventRewrite& change) {
  const std::string text(calendar);
  ComponentPtr root(icalparser_parse_string(text.c_str()));
  if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) return std::nullopt;
  icalcomponent* event = EventWithUid(root.get(), uid);
  if (event == nullptr) return std::nullopt;
  if (change.moveTo) {
    if (!MoveStart(event, root.get(), *change.moveTo)) return std::nullopt;
    icalcomponent_set_sequence(event, icalcomponent_get_sequence(event) + 1);
  }
  icalcomponent_set_summary(event, std::string(change.summary).c_str());
  const icaltimetype when = icaltime_from_string(std::string(change.stamp).c_str());
  icalcomponent_set_dtstamp(event, when);
  SetLastModified(event, when);
  char* written = icalcomponent_as_ical_string_r(root.get());
  if (written == nullptr) return std::nullopt;
  std::string out(written);
  icalmemory_free_buffer(written);
  return out;
}

}  // namespace veltrano::ical
