// Tests of day numbers and date strings: the edge cases of the separator rules,
// two-digit years, running-on days, the 1900 leap day and both ranges, and a
// sweep over every formattable day against std::chrono's civil calendar.
#include "calendar/day_numbers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace veltrano {
namespace {

struct ParseCase {
  std::string text;
  int expected;
};

TEST(ParseDateTest, EdgeCases) {
  const ParseCase cases[] = {
      {"01-01-1980", 1},
      {"12-31-1979", 0},
      {"01-01-1900", -29219},
      {"01-01-00", -29219},
      {"02-29-1900", -29160},
      {"03-01-1900", -29159},
      {"02-29-1980", 60},
      {"03-01-1980", 61},
      {"12-31-1999", 7305},
      {"01-01-2000", 7306},
      {"02-29-2000", 7365},
      {"12-25-94", 5473},
      {"12/25/94", 5473},
      {"122594", 5473},
      {"12.25.1994", 5473},
      {"12/.25/.1994", 5473},
      {"12251994", 5473},
      {"12-25-1994", 5473},
      {"12-25-1994 and more", 5473},
      {"12-25-19945", 5473},
      {"11-17-2065", 31368},
      {"12-31-2065", 31412},
      // A day past the end of its month runs on into the next month.
      {"02-31-1995", ParseDate("03-03-1995")},
      {"04-31-1995", ParseDate("05-01-1995")},
      {"02-30-1900", ParseDate("03-01-1900")},
      // Unreadable or out of range.
      {"12-25-94 ", InvalidDayNumber},
      {"1-5-94", InvalidDayNumber},
      {"13-01-1995", InvalidDayNumber},
      {"00-01-1995", InvalidDayNumber},
      {"01-00-1995", InvalidDayNumber},
      {"01-32-1995", InvalidDayNumber},
      {"12-25-1899", InvalidDayNumber},
      {"12-25-2066", InvalidDayNumber},
      {"12-25", InvalidDayNumber},
      {"", InvalidDayNumber},
      {"12--25-1994", InvalidDayNumber},
      {"12..25..1994", InvalidDayNumber},
      {"12-25-", InvalidDayNumber},
      {"12-25-199", InvalidDayNumber},
      {" 12-25-1994", InvalidDayNumber},
      // Characters are not tested to be digits: ':' reads as 10.
      {"0:-01-1995", ParseDate("10-01-1995")},
      // ...but a "two-digit" year beyond 2065 made of them is refused, not wrapped.
      {"12-25-z9", InvalidDayNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseDate(c.text), c.expected);
  }
}

TEST(ParseDateTest, RunningOnDaysLandOnTheRightDates) {
  EXPECT_EQ(FormatDate(ParseDate("02-31-1995")), "03-03-1995");
  EXPECT_EQ(FormatDate(ParseDate("04-31-1995")), "05-01-1995");
}

TEST(FormatDateTest, EdgeCases) {
  const struct {
    int day;
    std::string expected;
  } cases[] = {
      {1, "01-01-1980"},         {0, "12-31-1979"},       {-1, "12-30-1979"},
      {5473, "12-25-1994"},      {-29219, "01-01-1900"},  {-29160, "02-29-1900"},
      {-29159, "03-01-1900"},    {60, "02-29-1980"},      {7305, "12-31-1999"},
      {7365, "02-29-2000"},      {31368, "11-17-2065"},   {31369, "%%%%%%%%%%"},
      {31412, "%%%%%%%%%%"},     {-29220, "%%%%%%%%%%"},  {-32768, "%%%%%%%%%%"},
      {ParseDate("12-31-1976"), "12-31-1976"},
      {ParseDate("12-31-1977"), "12-31-1977"},
      {ParseDate("12-31-1978"), "12-31-1978"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(FormatDate(c.day), c.expected);
  }
}

// The book holds every day the dates show but day 0, whose word marks an
// emptied record; messages spell the range from the same constants.
TEST(BookDaysTest, EveryShownDayButDayZero) {
  const struct {
    int day;
    bool held;
  } cases[] = {{FirstFormattableDay - 1, false}, {FirstFormattableDay, true}, {-1, true}, {0, false},
               {1, true}, {LastFormattableDay, true}, {LastFormattableDay + 1, false},
               {LastParsableDay, false}, {InvalidDayNumber, false}};
  for (const auto& c : cases) EXPECT_EQ(IsBookDay(c.day), c.held) << c.day;
  EXPECT_EQ(IsoDate(FirstFormattableDay), "1900-01-01");
  EXPECT_EQ(IsoDate(5453), "1994-12-05");
  EXPECT_EQ(BookDaysText(), "1900-01-01 .. 2065-11-17, not 1979-12-31");
}

// A date read as three numbers (an iCalendar date, the clock, the command
// line): the range's ends, the book's leap days (1900 included), a day past
// its month's end and numbers that are no month or day.
TEST(CivilDateTest, DatesToDayNumbers) {
  const struct {
    int year, month, day;
    int expected;
  } cases[] = {
      {1900, 1, 1, FirstFormattableDay},
      {1899, 12, 31, InvalidDayNumber},
      {1900, 2, 29, ParseDate("02-29-1900")},
      {1900, 2, 30, InvalidDayNumber},
      {1979, 12, 31, EmptiedRecordDay},
      {1980, 1, 1, 1},
      {1995, 2, 29, InvalidDayNumber},
      {1996, 2, 29, ParseDate("02-29-1996")},
      {2000, 2, 29, ParseDate("02-29-2000")},
      {2024, 4, 30, ParseDate("04-30-2024")},
      {2024, 4, 31, InvalidDayNumber},
      {2024, 0, 1, InvalidDayNumber},
      {2024, 13, 1, InvalidDayNumber},
      {2024, 1, 0, InvalidDayNumber},
      {2065, 11, 17, LastFormattableDay},
      {2065, 11, 18, InvalidDayNumber},
      {2066, 1, 1, InvalidDayNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(DayOfCivilDate(c.year, c.month, c.day), c.expected);
  }
  for (int n = FirstFormattableDay; n <= LastFormattableDay; ++n) {
    const CalendarDate date = CalendarDateOf(n);
    ASSERT_EQ(DayOfCivilDate(date.year, date.month, date.day), n) << "day " << n;
  }
}

TEST(CivilDateTest, MonthLengthsAndCountsPastTheBook) {
  const struct {
    int year, month, days;
  } lengths[] = {{1900, 2, 29}, {1995, 2, 28}, {1996, 2, 29}, {2100, 2, 29}, {2024, 4, 30},
                 {2065, 12, 31}, {2024, 1, 31}, {2024, 0, 0}, {2024, 13, 0}};
  for (const auto& c : lengths) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
  EXPECT_EQ(DayCountOfDate(1980, 1, 1), 1);
  EXPECT_EQ(DayCountOfDate(2065, 12, 1), ParseDate("12-01-2065"));
  EXPECT_EQ(DayCountOfDate(2066, 1, 1), LastParsableDay + 1);
  EXPECT_EQ(DayCountOfDate(2065, 13, 1), LastParsableDay + 1);
  EXPECT_EQ(DayCountOfDate(1900, 0, 31), FirstFormattableDay - 1);
  EXPECT_EQ(DayCountOfDate(1899, 12, 31), FirstFormattableDay - 1);
  EXPECT_EQ(DayCountOfDate(1899, 3, 1) - DayCountOfDate(1899, 2, 1), 28);
  EXPECT_EQ(DayCountOfDate(1896, 3, 1) - DayCountOfDate(1896, 2, 1), 29);
}

TEST(WeekdayTest, KnownDays) {
  const struct {
    int day;
    int weekday;
  } cases[] = {{1, 3}, {0, 2}, {-1, 1}, {5473, 1}, {-29219, 1}, {-32768, 1}, {32767, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(WeekdayOf(c.day), c.weekday);
  }
  EXPECT_EQ(WeekdayOfDate("12-25-1994"), 1);
}

TEST(NamesTest, WeekdayAndMonthNames) {
  EXPECT_EQ(WeekdayName(1), "Sun");
  EXPECT_EQ(WeekdayName(7), "Sat");
  EXPECT_EQ(MonthName(1), "Jan");
  EXPECT_EQ(MonthName(12), "Dec");
  EXPECT_EQ(MonthName(256 + 5), "May");  // only the low 8 bits count
  for (int outside : {0, 8, -1, 256}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(WeekdayName(outside), "");
  }
  for (int outside : {0, 13, -1, 256}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(MonthName(outside), "");
    EXPECT_EQ(MonthNameInFull(outside), "");
  }
  EXPECT_EQ(MonthNameInFull(1), "January");
  EXPECT_EQ(MonthNameInFull(9), "September");
  EXPECT_EQ(MonthNameInFull(12), "December");
  EXPECT_EQ(WeekdayNameInFull(1), "Sunday");
  EXPECT_EQ(WeekdayNameInFull(4), "Wednesday");
  EXPECT_EQ(WeekdayNameInFull(7), "Saturday");
  for (int outside : {0, 8, -1}) EXPECT_EQ(WeekdayNameInFull(outside), "") << outside;
}

// Every formattable day formats and parses back to itself, consecutive days
// have consecutive weekdays, and from 1 March 1900 on the text and the weekday
// are those of the civil date that lies that many days after 31 December 1979.
TEST(DayNumberSweep, RoundTripAndCivilCalendar) {
  using namespace std::chrono;
  const sys_days dayZero = sys_days(year(1979) / December / 31);
  const int firstCivilDay = ParseDate("03-01-1900");
  for (int n = FirstFormattableDay; n <= LastFormattableDay; ++n) {
    const std::string text = FormatDate(n);
    ASSERT_EQ(ParseDate(text), n) << "day " << n << " formats as " << text;
    ASSERT_EQ(WeekdayOf(n + 1), WeekdayOf(n) % 7 + 1) << "day " << n;
    if (n < firstCivilDay) continue;
    const year_month_day civil(dayZero + days(n));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%02u-%02u-%04d", unsigned(civil.month()),
                  unsigned(civil.day()), int(civil.year()));
    ASSERT_EQ(text, expected) << "day " << n;
    ASSERT_EQ(WeekdayOf(n), int(weekday(civil).c_encoding()) + 1) << "day " << n;
  }
}

}  // namespace
}  // namespace veltrano
