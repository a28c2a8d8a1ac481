// Dates as people type them, under a pinned today (2027-01-01, a Friday):
// the words, weekday names (today counts), offsets in days, weeks, months and
// years, the ranges --week and --month, and refusals that name the wrong part.
#include <gtest/gtest.h>

#include "tests/velcal/velcal_fixture.h"

namespace veltrano::velcal::testing {
namespace {

TEST(DateWords, EachFormFromAPinnedFriday) {
  const DayNumber friday = Day("01-01-2027");
  const struct {
    const char* text;
    const char* expected;  // mm-dd-yyyy
  } cases[] = {
      {"yesterday", "12-31-2026"}, {"Today", "01-01-2027"},   {"TOMORROW", "01-02-2027"},
      {"friday", "01-01-2027"},    {"fri", "01-01-2027"},     {"saturday", "01-02-2027"},
      {"Mon", "01-04-2027"},       {"thursday", "01-07-2027"}, {"sunday", "01-03-2027"},
      {"+2w", "01-15-2027"},       {"-1w", "12-25-2026"},     {"+3d", "01-04-2027"},
      {"+1m", "02-01-2027"},       {"-1m", "12-01-2026"},     {"+12m", "01-01-2028"},
      {"+1y", "01-01-2028"},       {"+14M", "03-01-2028"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDate(ParseCommandDate(c.text, friday).value_or(InvalidDayNumber)), c.expected) << c.text;
  }
  // A month on from the 31st is the last day of a shorter month (the program's
  // calendar: every fourth year a leap year).
  EXPECT_EQ(FormatDate(*ParseCommandDate("+1m", Day("01-31-2027"))), "02-28-2027");
  EXPECT_EQ(FormatDate(*ParseCommandDate("+1m", Day("01-31-2028"))), "02-29-2028");
  EXPECT_EQ(FormatDate(*ParseCommandDate("+1y", Day("02-29-2028"))), "02-28-2029");
}

TEST(DateWords, ARefusalSaysWhichPartIsWrong) {
  const DayNumber today = Day("01-01-2027");
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"2027-02-30", "2027-02-30: February 2027 has 28 days"},
      {"02-30-2027", "02-30-2027: February 2027 has 28 days"},
      {"2028-02-30", "2028-02-30: February 2028 has 29 days"},
      {"2027-04-31", "2027-04-31: April 2027 has 30 days"},
      {"2027-13-01", "2027-13-01: there is no month 13"},
      {"2027-00-10", "2027-00-10: there is no month 0"},
      {"2027-01-00", "2027-01-00: there is no day 0"},
      {"1899-12-31", "1899-12-31: the screens show the days from 1900-01-01 to 2065-11-17"},
      {"2065-11-18", "2065-11-18: the screens show the days from 1900-01-01 to 2065-11-17"},
      {"+2000m", "+2000m: the screens show the days from 1900-01-01 to 2065-11-17"},
      {"fr", "\"fr\" is not a date (YYYY-MM-DD, MM-DD-YYYY, today, tomorrow, yesterday, a weekday, "
             "+N or -N days, +Nw weeks, +Nm months, +Ny years)"},
      {"+2x", "\"+2x\" is not a date"},
      {"2027/01/05", "\"2027/01/05\" is not a date"},
  };
  for (const auto& c : cases) {
    const DateReading reading = ReadCommandDate(c.text, today);
    EXPECT_FALSE(reading.day) << c.text;
    EXPECT_EQ(reading.failure.rfind(c.problem, 0), 0u) << reading.failure;
  }
}

TEST_F(VelcalTest, WeekAndMonthRangesHoldTheFirstDay) {
  Store(Day("12-27-2026"), 1, "SUNDAY BEFORE");
  Store(Day("12-28-2026"), 1, "MONDAY");
  Store(Day("01-03-2027"), 1, "SUNDAY");
  Store(Day("01-04-2027"), 1, "NEXT MONDAY");
  Store(Day("01-31-2027"), 1, "MONTH END");
  EXPECT_EQ(Velcal({"agenda", "--week"}).out,
            "2026-12-28\t07:00\tMONDAY\n2027-01-03\t07:00\tSUNDAY\n") << "Monday first";
  EXPECT_EQ(Velcal({"agenda", "--week", "--from", "+3"}).out, "2027-01-04\t07:00\tNEXT MONDAY\n");
  EXPECT_EQ(Velcal({"agenda", "--month"}).out,
            "2027-01-03\t07:00\tSUNDAY\n2027-01-04\t07:00\tNEXT MONDAY\n2027-01-31\t07:00\tMONTH END\n");
  EXPECT_EQ(Velcal({"agenda", "--from", "yesterday", "--days", "2"}).status, 1) << "nothing on those two days";
  // A day back typed where a DATE stands is a date, not an option.
  EXPECT_EQ(Velcal({"week", "-1w", "--format", "{date} {text}"}).out, "2026-12-27 SUNDAY BEFORE\n");
  EXPECT_EQ(Velcal({"add", "-5", "7:00", "five", "days", "back"}).out, "2026-12-27\t07:00\tFIVE DAYS BACK|SUNDAY BEFORE\n");
  const VelcalRun both = Velcal({"agenda", "--week", "--days", "3"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("give only one of --to, --days, --week and --month"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace veltrano::velcal::testing
