// The frequency and time lists as the user sees them, the rule of each entry,
// and which days each kind of rule selects over whole years.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/day_numbers.h"
#include "repeat/repeat_rule.h"
#include "tests/repeat/repeat_fixture.h"

namespace veltrano {
namespace {

using namespace testing;

// Pins the numbering that ties a list entry to its rule, then the days the rule picks. Entries 1
// to 35 are seven weekdays from Monday to Sunday with five entries each, four ordinals and then
// "Every"; 36 to 66 are the days of the month, so entry 66 is day 66 - 35 = 31. RuleForFrequency
// turns an entry number into a rule, and RuleSelectsDay tests one day number against it.
// Reordering the list without the rules would break these tests.
TEST(RepeatLists, FrequencyEntriesAreSpelledAsShown) {
  const std::vector<std::string> entries = FrequencyEntries();
  ASSERT_EQ(entries.size(), 66u);
  for (const std::string& entry : entries) EXPECT_EQ(entry.size(), 12u) << "[" << entry << "]";
  const std::pair<int, const char*> expected[] = {
      {1, "    1st MON "}, {2, "    2nd MON "}, {3, "    3rd MON "}, {4, "    4th MON "},
      {5, "  Every MON "}, {6, "    1st TUE "}, {35, "  Every SUN "}, {36, "  Every 1st "},
      {37, "  Every 2nd "}, {38, "  Every 3rd "}, {39, "  Every 4th "}, {44, "  Every 9th "},
      {45, " Every 10th "}, {55, " Every 20th "}, {56, " Every 21th "}, {57, " Every 22th "},
      {58, " Every 23th "}, {66, " Every 31th "},
  };
  // Entry numbers start at 1 and the vector at 0; the size assertion above keeps entry 66 within
  // bounds.
  for (const auto& [index, text] : expected) EXPECT_EQ(entries[index - 1], text) << index;
}

TEST(RepeatLists, TimeEntriesFollowTheSlots) {
  const std::vector<std::string> entries = TimeEntries();
  ASSERT_EQ(entries.size(), 65u);
  // Entry i is 7:00 am plus (i - 1) quarter hours: entry 21 is 20 * 15 = 300 minutes later, 12:00
  // pm, and entry 65 is 16 hours later, 11:00 pm.
  const std::pair<int, const char*> expected[] = {
      {1, "  7:00 am "}, {2, "  7:15 am "}, {20, " 11:45 am "}, {21, " 12:00 pm "},
      {22, " 12:15 pm "}, {25, "  1:00 pm "}, {65, " 11:00 pm "},
  };
  for (const auto& [index, text] : expected) EXPECT_EQ(entries[index - 1], text) << index;
}

TEST(RepeatRules, EachEntryHasItsRule) {
  using Kind = RepeatRule::Kind;
  struct Case {
    int index;
    Kind kind;
    int weekday, ordinal, dayOfMonth;
  };
  // Weekdays count from Sunday = 1, so Monday is 2 and Saturday 7. Entry 22 is the second of
  // Friday's entries 21 to 25, hence weekday 6, ordinal 2. A 0 marks a field its kind does not
  // use, and the checks below skip it.
  const Case cases[] = {
      {1, Kind::NthWeekday, 2, 1, 0},    {4, Kind::NthWeekday, 2, 4, 0},
      {5, Kind::EveryWeekday, 2, 0, 0},  {22, Kind::NthWeekday, 6, 2, 0},
      {30, Kind::EveryWeekday, 7, 0, 0}, {33, Kind::NthWeekday, 1, 3, 0},
      {35, Kind::EveryWeekday, 1, 0, 0}, {36, Kind::EveryNthDay, 0, 0, 1},
      {66, Kind::EveryNthDay, 0, 0, 31},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.index);
    const RepeatRule rule = RuleForFrequency(test.index);
    EXPECT_EQ(rule.kind, test.kind);
    if (test.kind != Kind::EveryNthDay) {
      EXPECT_EQ(rule.weekday, test.weekday);
    }
    if (test.kind == Kind::NthWeekday) {
      EXPECT_EQ(rule.ordinal, test.ordinal);
    }
    if (test.kind == Kind::EveryNthDay) {
      EXPECT_EQ(rule.dayOfMonth, test.dayOfMonth);
    }
  }
}

// "mm-dd" of every day of `year` that entry `frequency` selects.
std::vector<std::string> SelectedIn(int frequency, int year) {
  const RepeatRule rule = RuleForFrequency(frequency);
  std::vector<std::string> days;
  for (int day = ParseDate("01-01-" + std::to_string(year));
       day <= ParseDate("12-31-" + std::to_string(year)); ++day) {
    if (RuleSelectsDay(rule, day)) days.push_back(FormatDate(day).substr(0, 5));
  }
  return days;
}

TEST(RepeatRules, SelectionOverWholeYears) {
  struct Case {
    const char* what;
    int frequency;
    int year;
    std::vector<std::string> days;
  };
  // The nth weekday of a month falls on days 7n - 6 to 7n. The table reaches both ends of that
  // span: 05-01 and 08-07 for the first Monday, 10-08 and 05-14 for the second Tuesday.
  const Case cases[] = {
      {"Every 31th: only the months with a 31st", kEvery31th, 1995,
       {"01-31", "03-31", "05-31", "07-31", "08-31", "10-31", "12-31"}},
      {"Every 29th in a leap year", kEvery29th, 1996,
       {"01-29", "02-29", "03-29", "04-29", "05-29", "06-29", "07-29", "08-29", "09-29",
        "10-29", "11-29", "12-29"}},
      {"Every 29th in a common year: none in February", kEvery29th, 1995,
       {"01-29", "03-29", "04-29", "05-29", "06-29", "07-29", "08-29", "09-29", "10-29",
        "11-29", "12-29"}},
      {"4th FRI: days 22-28, never a fifth Friday", kFourthFriday, 1995,
       {"01-27", "02-24", "03-24", "04-28", "05-26", "06-23", "07-28", "08-25", "09-22",
        "10-27", "11-24", "12-22"}},
      {"1st MON: May 1995 starts on a Monday", kFirstMonday, 1995,
       {"01-02", "02-06", "03-06", "04-03", "05-01", "06-05", "07-03", "08-07", "09-04",
        "10-02", "11-06", "12-04"}},
      {"2nd TUE", 7, 1996,
       {"01-09", "02-13", "03-12", "04-09", "05-14", "06-11", "07-09", "08-13", "09-10",
        "10-08", "11-12", "12-10"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(SelectedIn(test.frequency, test.year), test.days);
  }
  const std::vector<std::string> wednesdays = SelectedIn(kEveryWednesday, 1995);
  // The first Wednesday is day 4 of the year, and 51 weeks later is day 361, 12-27; a 53rd would
  // be day 368, past the end. Asserting the size first protects the element accesses below.
  ASSERT_EQ(wednesdays.size(), 52u);
  EXPECT_EQ(wednesdays.front(), "01-04");
  EXPECT_EQ(wednesdays[1], "01-11");
  EXPECT_EQ(wednesdays.back(), "12-27");
}

}  // namespace
}  // namespace veltrano
