// Day numbers and date strings: the program's own calendar (every fourth year a
// leap year, 1900 included). Pure functions; no screen, no files.
// Invariant: within -29219..31368, ParseDate(FormatDate(n)) == n.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veltrano {

using DayNumber = std::int16_t;

inline constexpr DayNumber InvalidDayNumber = -32768;
inline constexpr DayNumber FirstFormattableDay = -29219;  // 01-01-1900
inline constexpr DayNumber LastFormattableDay = 31368;    // 11-17-2065
inline constexpr DayNumber LastParsableDay = 31412;       // 12-31-2065
inline constexpr int kFirstBookYear = 1900;
inline constexpr int kLastBookYear = 2065;
// Day 0's word marks a record emptied for deletion, so no record of day 0 is
// ever kept: 12-31-1979 is not a day of the book.
inline constexpr DayNumber EmptiedRecordDay = 0;

// A day the book can hold: one the dates show, other than EmptiedRecordDay.
constexpr bool IsBookDay(int day) {
  return day >= FirstFormattableDay && day <= LastFormattableDay && day != EmptiedRecordDay;
}

// "mm-dd-yyyy" (and the looser forms the separator rules allow) to a day number.
DayNumber ParseDate(std::string_view text);
struct CalendarDate {
  int month;  // 1..12
  int day;    // 1..31
  int year;   // 1900..2065
};
// The calendar date of a day in FirstFormattableDay..LastFormattableDay.
CalendarDate CalendarDateOf(int day);
// The day number of a date the screens show (1900-01-01 .. 2065-11-17);
// InvalidDayNumber for any other, and for a day past its month's end (where
// ParseDate would run 04-31 on into May).
DayNumber DayOfCivilDate(int year, int month, int day);
// The days of `month` (1..12; 0 for another number) in `year`, any year.
int DaysInMonth(int year, int month);
// The count of a date in any year as the day numbers count (day 0 is
// 12-31-1979), unchecked: a day past its month's end runs on, a month past
// 12 runs into the next year. For whole months drawn past the book's last day.
int DayCountOfDate(int year, int month, int day);
// Ten characters "mm-dd-yyyy", or ten '%' outside FirstFormattableDay..LastFormattableDay.
std::string FormatDate(int day);
// "yyyy-mm-dd" of a day in FirstFormattableDay..LastFormattableDay.
std::string IsoDate(int day);
// The book's days for messages: "1900-01-01 .. 2065-11-17, not 1979-12-31".
std::string BookDaysText();
// 1 = Sunday .. 7 = Saturday.
int WeekdayOf(int day);
int WeekdayOfDate(std::string_view text);
// "Sun".."Sat" for 1..7 and "Jan".."Dec" for 1..12 (low 8 bits count); else "".
std::string WeekdayName(int weekday);
std::string MonthName(int month);
// "January" .. "December" for 1..12; "" for another number.
std::string_view MonthNameInFull(int month);
// "Sunday" .. "Saturday" for 1..7; "" for another number.
std::string_view WeekdayNameInFull(int weekday);

}  // namespace veltrano
