// The parts of a rule are arrays ended by ICAL_RECURRENCE_ARRAY_MAX.
#include "ical/rule_shape.h"

#include <chrono>

namespace veltrano::ical {
namespace {

// A part with no entries counts 0, which the callers take as "not given". A full array has no end
// mark, so `size` has to stop the scan, and it is tested before the entry is read.
int Count(const short* values, int size) {
  int n = 0;
  while (n < size && values[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
  return n;
}

bool Holds(const short* values, int size, int wanted) {
  for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (values[i] == wanted) return true;
  }
  return false;
}

// A value of a day limit, counted from the start (1..) or from the end (-1..).
bool PassesLimit(const short* values, int size, int fromStart, int length) {
  // An absent part limits nothing. Otherwise either way of counting will do: in a month of 31 days
  // the 31st is also 31 - 31 - 1 = -1, and the 1st is also -31.
  return Count(values, size) == 0 || Holds(values, size, fromStart) || Holds(values, size, fromStart - length - 1);
}

bool PassesMonth(const icalrecurrencetype& rule, int month) {
  if (Count(rule.by_month, ICAL_BY_MONTH_SIZE) == 0) return true;
  for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    // An entry may carry libical's leap-month flag beside the month number, so it is unpacked
    // before the comparison; Holds, which compares raw values, would miss such an entry.
    if (icalrecurrencetype_month_month(rule.by_month[i]) == month) return true;
  }
  return false;
}

bool PassesWeekday(const icalrecurrencetype& rule, int weekday) {  // 1 = Sunday
  if (Count(rule.by_day, ICAL_BY_DAY_SIZE) == 0) return true;
  for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    // An entry packs a weekday with an optional position (2MO, -1SU). Only the weekday is
    // compared, so 5MO lets every Monday through: the test may say yes too often, but never no to
    // a day the rule allows.
    if (static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[i])) == weekday) return true;
  }
  return false;
}

}  // namespace

bool WalksEveryUnitBetweenMatches(const icalrecurrencetype& rule) {
  // The sum only serves to ask whether any of the six parts is given; which one does not matter to
  // the switch below.
  const bool dayLimits = Count(rule.by_day, ICAL_BY_DAY_SIZE) + Count(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) +
                             Count(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) + Count(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) +
                             Count(rule.by_month, ICAL_BY_MONTH_SIZE) + Count(rule.by_set_pos, ICAL_BY_SETPOS_SIZE) >
                         0;
  const bool hours = Count(rule.by_hour, ICAL_BY_HOUR_SIZE) > 0;
  const bool minutes = Count(rule.by_minute, ICAL_BY_MINUTE_SIZE) > 0;
  const bool seconds = Count(rule.by_second, ICAL_BY_SECOND_SIZE) > 0;
  // Each frequency looks only at parts of its own unit or coarser. MINUTELY with BYHOUR=9 gives
  // true, since the minutes of the other hours are stepped through; MINUTELY with BYSECOND=30
  // gives false, since that part only picks seconds inside each minute.
  switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: return dayLimits || hours || minutes || seconds;
    case ICAL_MINUTELY_RECURRENCE: return dayLimits || hours || minutes;
    case ICAL_HOURLY_RECURRENCE: return dayLimits || hours;
    default: return false;
  }
}

bool SomeDayCanMatch(const icalrecurrencetype& rule, int year) {
  using namespace std::chrono;
  const sys_days first = year_month_day{std::chrono::year{year}, January, std::chrono::day{1}};
  // The end is exclusive: from 2024 the walk covers 1 January 2024 to 31 December 2031.
  const sys_days end = year_month_day{std::chrono::year{year + 8}, January, std::chrono::day{1}};
  for (sys_days d = first; d < end; d += days{1}) {
    const year_month_day date{d};
    const int month = static_cast<int>(static_cast<unsigned>(date.month()));
    const int dayOfMonth = static_cast<int>(static_cast<unsigned>(date.day()));
    const int monthLength = static_cast<int>(static_cast<unsigned>(
        year_month_day_last{date.year(), month_day_last{date.month()}}.day()));
    // Counted from 1 as BYYEARDAY does: 1 January is 0 + 1 = 1, and 31 December of a leap year is
    // 366, or 366 - 366 - 1 = -1 from the end.
    const int dayOfYear = (d - sys_days{year_month_day{date.year(), January, std::chrono::day{1}}}).count() + 1;
    const int yearLength = date.year().is_leap() ? 366 : 365;
    // All four limits must pass on the same day. BYWEEKNO and BYSETPOS are not consulted, so true
    // does not promise an occurrence. The weekday's encoding starts at 0 for Sunday, hence the + 1
    // to reach libical's numbering.
    if (PassesMonth(rule, month) && PassesLimit(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, dayOfMonth, monthLength) &&
        PassesLimit(rule.by_year_day, ICAL_BY_YEARDAY_SIZE, dayOfYear, yearLength) &&
        PassesWeekday(rule, static_cast<int>(weekday{d}.c_encoding()) + 1)) {
      return true;
    }
  }
  return false;
}

bool IsZoneRuleShape(const icalrecurrencetype& rule) {
  // BYMONTH=3;BYDAY=-1SU passes, and so does BYMONTH=3;BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=SU,
  // which needs the limit of seven. INTERVAL, COUNT and UNTIL are not looked at.
  return rule.freq == ICAL_YEARLY_RECURRENCE && Count(rule.by_month, ICAL_BY_MONTH_SIZE) <= 1 &&
         Count(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE) <= 7 && Count(rule.by_day, ICAL_BY_DAY_SIZE) <= 7 &&
         Count(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) <= 1 && Count(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) == 0 &&
         Count(rule.by_set_pos, ICAL_BY_SETPOS_SIZE) == 0 && Count(rule.by_hour, ICAL_BY_HOUR_SIZE) == 0 &&
         Count(rule.by_minute, ICAL_BY_MINUTE_SIZE) == 0 && Count(rule.by_second, ICAL_BY_SECOND_SIZE) == 0;
}

}  // namespace veltrano::ical
