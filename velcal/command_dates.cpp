// Command-line dates. Both written forms are read strictly (two-digit month
// and day, four-digit year, the separators where they belong) and checked to
// name a real day of the month: 02-30-2026 is refused, not run on into March,
// and the refusal says which part is wrong. The calendar is the program's own
// (every fourth year a leap year).
#include "velcal/command_dates.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "text/quoted_input.h"
#include "text/whole_number.h"

namespace veltrano::velcal {
namespace {

constexpr const char* kForms =
    "YYYY-MM-DD, MM-DD-YYYY, today, tomorrow, yesterday, a weekday, +N or -N days, +Nw weeks, "
    "+Nm months, +Ny years";

// Callers dereference the result unchecked, so they must pass digits only, and few enough for an
// int: four at most in a written date, six in an offset.
std::optional<int> Number(std::string_view text) { return WholeNumber<int>(text); }

// An empty text does not count as digits, which is what makes Offset turn down "+d", where nothing
// is left once the unit is taken off.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

DateReading Refused(std::string failure) { return {std::nullopt, std::move(failure)}; }

DateReading OutsideTheScreens(std::string_view text) {
  return Refused(std::string(text) + ": the screens show the days from " + IsoDate(FirstFormattableDay) + " to " +
                 IsoDate(LastFormattableDay));
}

// Found and Refused build the two kinds of reading: a day with an empty failure, or no day with
// the reason.
DateReading Found(DayNumber day) { return {day, ""}; }

// The month is checked first because the day's limit and the month's name are looked up with it.
// For 02-30-2026 the month 2 passes, DaysInMonth gives 28, and 30 is refused with "February 2026
// has 28 days".
DateReading CivilDay(std::string_view text, int year, int month, int day) {
  if (month < 1 || month > 12) return Refused(std::string(text) + ": there is no month " + std::to_string(month));
  // The day was read from two digits without a sign, so below 1 it can only be 0, as the message
  // says.
  if (day < 1) return Refused(std::string(text) + ": there is no day 0");
  if (day > DaysInMonth(year, month)) {
    return Refused(std::string(text) + ": " + std::string(MonthNameInFull(month)) + " " + std::to_string(year) +
                   " has " + std::to_string(DaysInMonth(year, month)) + " days");
  }
  const DayNumber number = DayOfCivilDate(year, month, day);
  if (number == InvalidDayNumber) return OutsideTheScreens(text);
  return Found(number);
}

// "YYYY-MM-DD" or "MM-DD-YYYY"; nothing when the text has neither shape.
std::optional<DateReading> WrittenDate(std::string_view text) {
  // Both forms are ten characters long; this check also keeps the fixed positions below inside the
  // text.
  if (text.size() != 10) return std::nullopt;
  if (text[4] == '-' && text[7] == '-' && AllDigits(text.substr(0, 4)) &&
      AllDigits(text.substr(5, 2)) && AllDigits(text.substr(8, 2))) {
    return CivilDay(text, *Number(text.substr(0, 4)), *Number(text.substr(5, 2)), *Number(text.substr(8, 2)));
  }
  // No text fits both forms: the first wants a dash at index 4, where this one wants the second
  // digit of the day.
  if (text[2] == '-' && text[5] == '-' && AllDigits(text.substr(0, 2)) &&
      AllDigits(text.substr(3, 2)) && AllDigits(text.substr(6, 4))) {
    return CivilDay(text, *Number(text.substr(6, 4)), *Number(text.substr(0, 2)), *Number(text.substr(3, 2)));
  }
  return std::nullopt;
}

DateReading DaysFrom(DayNumber today, std::string_view text, int days) {
  // The sum is made in int and narrowed to a DayNumber only after the range check, so a far offset
  // is refused and cannot wrap round to a valid day.
  const int day = today + days;
  if (day < FirstFormattableDay || day > LastFormattableDay) return OutsideTheScreens(text);
  return Found(static_cast<DayNumber>(day));
}

// `months` on from `today`, kept on its day of the month where the month has
// it, else on the month's last day.
DateReading MonthsFrom(DayNumber today, std::string_view text, long months) {
  const CalendarDate date = CalendarDateOf(today);
  // Months are counted from year 0, so that a step over New Year needs no special case. From
  // 2026-01-31, "+1m" gives 2026 * 12 + 0 + 1 = 24313, which is year 2026 and month 2; day 31 is
  // then cut to 28.
  const long index = date.year * 12L + (date.month - 1) + months;
  const long year = index / 12;
  const int month = static_cast<int>(index % 12) + 1;
  // A long way back can make the index negative and the month less than 1. The year is then 0 or
  // below, so this check must come before the month is used.
  if (year < kFirstBookYear || year > kLastBookYear) return OutsideTheScreens(text);
  const DayNumber day = DayOfCivilDate(static_cast<int>(year), month,
                                             std::min(date.day, DaysInMonth(static_cast<int>(year), month)));
  // The year check passes whole years, but the screens' days end within one, on 2065-11-17.
  if (day == InvalidDayNumber) return OutsideTheScreens(text);
  return Found(day);
}

// "+N", "-N" and the same with a unit: d, w, m or y. Nothing for another shape.
std::optional<DateReading> Offset(DayNumber today, std::string_view text) {
  if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const int sign = text[0] == '-' ? -1 : 1;
  std::string_view count = text.substr(1);
  char unit = 'd';
  if (!count.empty() && std::isalpha(static_cast<unsigned char>(count.back()))) {
    unit = static_cast<char>(std::tolower(static_cast<unsigned char>(count.back())));
    count.remove_suffix(1);
  }
  // Six digits at most keep the arithmetic within int: 7 * 999999 still fits. A longer count is no
  // offset at all, so it ends in the general "is not a date" refusal. "-2W" comes through as n =
  // -2 with unit w, 14 days back.
  if (!AllDigits(count) || count.size() > 6) return std::nullopt;
  const int n = sign * *Number(count);
  switch (unit) {
    case 'd':
      return DaysFrom(today, text, n);
    case 'w':
      return DaysFrom(today, text, 7 * n);
    case 'm':
      return MonthsFrom(today, text, n);
    case 'y':
      return MonthsFrom(today, text, 12L * n);
    default:
      return std::nullopt;
  }
}

// "monday" or "mon", in any case: today or the next one.
std::optional<DateReading> Weekday(DayNumber today, std::string_view text) {
  const std::string word = Lower(text);
  if (word.size() < 3) return std::nullopt;
  for (int weekday = 1; weekday <= 7; ++weekday) {  // 1 = Sunday, as WeekdayOf counts
    const std::string name = Lower(WeekdayNameInFull(weekday));
    // Only the full name or exactly its first three letters match: "mon" does, "mond" does not.
    if (name == word || name.substr(0, 3) == word) {
      // Adding 7 keeps the remainder from going negative. On a Wednesday (4), "monday" (2) gives
      // (2 - 4 + 7) % 7 = 5 days ahead; the same weekday gives 0, today.
      const int ahead = (weekday - WeekdayOf(today) + 7) % 7;
      return DaysFrom(today, text, ahead);
    }
  }
  return std::nullopt;
}

// Takes int because a week or month at either end of the range may reach past it before it is cut.
DayRange CutToTheScreens(int first, int last) {
  return {static_cast<DayNumber>(std::max<int>(first, FirstFormattableDay)),
          static_cast<DayNumber>(std::min<int>(last, LastFormattableDay))};
}

}  // namespace

LocalNow CurrentLocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Day and minute come from the same clock reading, so they cannot fall on different sides of
  // midnight. tm_year counts from 1900 and tm_mon from 0.
  const DayNumber today = DayOfCivilDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return {today, local.tm_hour * 60 + local.tm_min};
}

DateReading ReadCommandDate(std::string_view text, DayNumber today) {
  const std::string word = Lower(text);
  if (word == "today") return DaysFrom(today, text, 0);
  if (word == "tomorrow") return DaysFrom(today, text, 1);
  if (word == "yesterday") return DaysFrom(today, text, -1);
  // All three readers run before the loop starts, and the first that knows the text's shape
  // decides, even when its reading is a refusal. So 02-30-2026 keeps its own reason instead of the
  // general one below.
  for (const auto& reading : {Weekday(today, text), Offset(today, text), WrittenDate(text)}) {
    if (reading) return *reading;
  }
  return Refused(Quoted(text) + " is not a date (" + kForms + ")");
}

std::optional<DayNumber> ParseCommandDate(std::string_view text, DayNumber today) {
  return ReadCommandDate(text, today).day;
}

// Monday (2) gives 7 % 7 = 0 and Sunday (1) gives 6.
int DaysSinceMonday(DayNumber day) { return (WeekdayOf(day) + 5) % 7; }  // WeekdayOf: 1 = Sunday

DayRange WeekOf(DayNumber day) {
  const int sinceMonday = DaysSinceMonday(day);
  return CutToTheScreens(day - sinceMonday, day - sinceMonday + 6);
}

DayRange MonthOf(DayNumber day) {
  const CalendarDate date = CalendarDateOf(day);
  // On the 15th of a 30-day month the range runs from day - 14 to day + 15.
  return CutToTheScreens(day - (date.day - 1), day - date.day + DaysInMonth(date.year, date.month));
}

std::string LocalMoment(std::int64_t seconds) {
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  ::localtime_r(&moment, &local);
  // The format makes 16 characters for a four-digit year, so the text and its closing zero fit.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace veltrano::velcal
