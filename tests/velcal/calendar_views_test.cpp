// velcal week and month for a fixture book, compared as text: box characters
// in a UTF-8 locale, ASCII in the C locale, colour only on a terminal and not
// with NO_COLOR; --json and --format for the listings.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <utility>

#include "tests/velcal/velcal_fixture.h"
#include "velcal/month_grid.h"
#include "velcal/output_style.h"
#include "velcal/time_until.h"
#include "velcal/week_grid.h"

namespace veltrano::velcal::testing {
namespace {

// The week of 2027-01-04 (Mon) to 2027-01-10, seen on Wednesday the 6th.
const char* const kWeekInUtf8 =
"2027-01-04 to 2027-01-10\n"
      "┌─────┬─────────┬─────────┬─────────┬─────────┬─────────┬─────────┬─────────┐\n"
      "│     │ Mon 04  │ Tue 05  │ Wed 06  │ Thu 07  │ Fri 08  │ Sat 09  │ Sun 10  │\n"
      "├─────┼─────────┼─────────┼─────────┼─────────┼─────────┼─────────┼─────────┤\n"
      "│07:00│         │         │         │         │         │         │♥ RUN    │\n"
      "│07:15│EARLY    │         │         │         │         │         │         │\n"
      "│07:30│         │         │         │         │         │         │         │\n"
      "│07:45│         │         │         │         │         │         │         │\n"
      "├─────┼─────────┼─────────┼─────────┼─────────┼─────────┼─────────┼─────────┤\n"
      "│09:00│         │         │         │         │         │         │         │\n"
      "│09:15│         │         │         │         │         │         │         │\n"
      "│09:30│         │         │DENTIST… │         │         │         │         │\n"
      "│09:45│         │         │         │         │         │         │         │\n"
      "│10:00│         │         │         │         │         │         │         │\n"
      "│10:15│         │         │         │         │         │         │         │\n"
      "│10:30│         │         │         │         │         │         │         │\n"
      "│10:45│         │         │         │         │         │         │         │\n"
      "│11:00│         │         │         │         │         │         │         │\n"
      "│11:15│         │         │         │         │         │         │         │\n"
      "│11:30│         │         │         │         │         │         │         │\n"
      "│11:45│         │         │         │         │         │         │         │\n"
      "│12:00│         │         │         │         │         │         │         │\n"
      "│12:15│         │         │         │         │         │         │         │\n"
      "│12:30│         │         │         │         │         │         │         │\n"
      "│12:45│         │         │         │         │         │         │         │\n"
      "│13:00│         │         │         │         │         │         │         │\n"
      "│13:15│         │         │         │         │         │         │         │\n"
      "│13:30│         │         │         │         │         │         │         │\n"
      "│13:45│         │         │         │         │         │         │         │\n"
      "│14:00│         │         │         │         │         │         │         │\n"
      "│14:15│         │         │         │         │         │         │         │\n"
      "│14:30│         │         │         │         │         │         │         │\n"
      "│14:45│         │         │         │         │         │         │         │\n"
      "│15:00│         │         │         │         │         │         │         │\n"
      "│15:15│         │         │         │         │         │         │         │\n"
      "│15:30│         │         │         │         │         │         │         │\n"
      "│15:45│         │         │         │         │         │         │         │\n"
      "│16:00│         │         │         │         │         │         │         │\n"
      "│16:15│         │         │         │         │         │         │         │\n"
      "│16:30│         │         │         │         │         │         │         │\n"
      "│16:45│         │         │         │         │         │         │         │\n"
      "├─────┼─────────┼─────────┼─────────┼─────────┼─────────┼─────────┼─────────┤\n"
      "│19:00│         │         │         │         │         │         │CONCERT  │\n"
      "│19:15│         │         │         │         │         │         │         │\n"
      "│19:30│         │         │         │         │         │         │         │\n"
      "│19:45│         │         │         │         │         │         │         │\n"
      "└─────┴─────────┴─────────┴─────────┴─────────┴─────────┴─────────┴─────────┘\n";

// The month as the stored lines make it: one each on the 4th, 6th and 11th, two on the 10th. A
// cell is nine wide, with the day right-aligned, then the mark and the count; a day with nothing
// shows its number alone. The 1st is a Friday, so the first row opens with four blank cells.
const char* const kMonthInAscii =
    "+---------------------------------------------------------------------+\n"
    "|                            January 2027                             |\n"
    "+---------+---------+---------+---------+---------+---------+---------+\n"
    "| Mon     | Tue     | Wed     | Thu     | Fri     | Sat     | Sun     |\n"
    "+---------+---------+---------+---------+---------+---------+---------+\n"
    "|         |         |         |         |  1      |  2      |  3      |\n"
    "|  4 *1   |  5      |  6 *1   |  7      |  8      |  9      | 10 *2   |\n"
    "| 11 *1   | 12      | 13      | 14      | 15      | 16      | 17      |\n"
    "| 18      | 19      | 20      | 21      | 22      | 23      | 24      |\n"
    "| 25      | 26      | 27      | 28      | 29      | 30      | 31      |\n"
    "+---------+---------+---------+---------+---------+---------+---------+\n";

// The UTF-8 drawing with the ASCII glyphs in place of the box characters.
std::string InAscii(std::string text) {
  // The heart is left out on purpose to match the C locale's output: it is part of a stored text
  // and not of the drawing, and stays UTF-8 there too.
  const std::pair<std::string, std::string> glyphs[] = {
      {"─", "-"}, {"│", "|"}, {"┌", "+"}, {"┬", "+"}, {"┐", "+"}, {"├", "+"}, {"┼", "+"},
      {"┤", "+"}, {"└", "+"}, {"┴", "+"}, {"┘", "+"}, {"…", "~"}, {"●", "*"}};
  for (const auto& [from, to] : glyphs) {
    // Searching from the start again each time still ends, because no replacement contains the
    // glyph it stands for. A glyph of three bytes becomes one, so the text shrinks as it goes.
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  }
  return text;
}

// LC_CTYPE set for one scope.
class CharacterLocale {
 public:
  // The name is copied into a string before the locale changes, because a later setlocale call may
  // overwrite the text that setlocale returned.
  explicit CharacterLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    std::setlocale(LC_CTYPE, name);
  }
  // Two of these in one scope unwind in reverse order, so the later one puts back the earlier
  // one's locale and the earlier one the locale from before the test.
  ~CharacterLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

// A small book seen at 08:00 on Wednesday 2027-01-06. The expected drawings, counts and waiting
// times below all follow from these five lines and that moment, so a change here changes them too.
class CalendarViewsTest : public VelcalTest {
 protected:
  void SetUp() override {
    VelcalTest::SetUp();
    // The time is in minutes after midnight: 8 * 60 is 08:00, which puts the 09:30 appointment 1 h
    // 30 min ahead.
    now_ = {Day("01-06-2027"), 8 * 60};
    // Slots count quarter hours from slot 1 at 07:00: slot 2 is 07:15, slot 11 is 09:30 and slot
    // 49, 48 quarters on, is 19:00.
    Store(Day("01-04-2027"), 2, "EARLY");
    Store(Day("01-06-2027"), 11, "DENTIST AT NINE");  // cut to the column
    Store(Day("01-10-2027"), 49, "CONCERT");          // 19:00, outside the working day
    // Stored after the concert though it comes earlier that day, so the listings must go by slot
    // and not by the order of writing. The byte 3 is printed as a heart.
    Store(Day("01-10-2027"), 1, "\x03 RUN");
    // The Monday after: it must be missing from the week, yet counted in the month.
    Store(Day("01-11-2027"), 3, "NEXT WEEK");
  }
};

// A date anywhere in the week, no date, and a weekday name must all lead to the same drawing. Of
// the hours outside 09:00 to 17:00, just those with a line in them are drawn, here 07:00 and
// 19:00.
TEST_F(CalendarViewsTest, TheWeekSideBySideInUtf8AndInTheCLocale) {
  {
    CharacterLocale utf8("C.UTF-8");
    const VelcalRun week = Velcal({"week", "2027-01-08"});
    EXPECT_EQ(week.status, 0) << week.err;
    EXPECT_EQ(week.out, kWeekInUtf8);
    EXPECT_EQ(Velcal({"week"}).out, kWeekInUtf8) << "today's week";
  }
  CharacterLocale plain("C");
  const std::string ascii = Velcal({"week", "wednesday"}).out;
  EXPECT_EQ(ascii, InAscii(kWeekInUtf8));
  for (std::size_t at = 0, end; (end = ascii.find('\n', at)) != std::string::npos; at = end + 1) {
    // This counts bytes, not columns. A row is 5 + 7 * 9 cells and 9 borders, 77 in all; the row
    // with the heart has 79 bytes, as the heart takes three.
    EXPECT_LE(end - at, 80u) << "fits 80 columns";
  }
  EXPECT_EQ(Velcal({"week", "2027-02-01"}).status, 1) << "a week with nothing";
}

// A week that runs past either end of the book keeps its seven columns, and the days outside the
// book get blank headings. The first day thus stands alone in the last column, and the last day, a
// Tuesday, in the second.
TEST(WeekGrid, AWeekCutAtTheEndsOfTheBookKeepsMondayFirst) {
  const OutputStyle ascii{false, false};
  // 1900-01-01 was a Monday in the Gregorian calendar. This program's calendar makes every fourth
  // year a leap year, 1900 too, and the extra 29 February moves the days before it back by one
  // weekday.
  const std::string first = WeekGrid(WeekOf(FirstFormattableDay), {}, 0, ascii);  // 1900-01-01, a Sunday
  // Finding the text at 0 with a search that may not go past 0 means that the output starts with
  // it.
  EXPECT_EQ(first.rfind("1900-01-01 to 1900-01-01\n", 0), 0u) << first;
  EXPECT_NE(first.find("|     |         |         |         |         |         |         | Sun 01  |\n"),
            std::string::npos) << first;
  const std::string last = WeekGrid(WeekOf(LastFormattableDay), {}, 0, ascii);
  EXPECT_NE(last.find("|     | Mon 16  | Tue 17  |         |"), std::string::npos) << last;
}

TEST_F(CalendarViewsTest, TheMonthWithAMarkAndTheCountPerDay) {
  CharacterLocale plain("C");
  const VelcalRun month = Velcal({"month"});
  EXPECT_EQ(month.status, 0) << month.err;
  EXPECT_EQ(month.out, kMonthInAscii);
  CharacterLocale utf8("C.UTF-8");
  // The last day of the month asks for the same page as no date does.
  EXPECT_EQ(InAscii(Velcal({"month", "2027-01-31"}).out), kMonthInAscii);
  EXPECT_NE(Velcal({"month"}).out.find("│  4 ●1   │"), std::string::npos);
}

TEST_F(CalendarViewsTest, ColourOnlyOnATerminalWithoutNoColor) {
  // Both flags on: box characters and attributes together, set by hand so that the grids are
  // checked without a terminal.
  const OutputStyle colour{true, true};
  const std::vector<FilledSlot> none;
  EXPECT_NE(WeekGrid({Day("01-04-2027"), Day("01-10-2027")}, none, Day("01-06-2027"), colour)
                .find("│\x1b[7m Wed 06  \x1b[0m│"),
            std::string::npos)
      << "today's column";
  const std::string month =
      MonthGrid({Day("01-01-2027"), Day("01-31-2027")}, {{Day("01-04-2027"), 2}}, Day("01-06-2027"), colour);
  // Bold covers the mark and its count but not the day number. Without the escapes the cell is
  // still nine wide: three for the day, three for the mark and count, three blanks.
  EXPECT_NE(month.find("│  4\x1b[1m ●2\x1b[0m   │"), std::string::npos) << month;
  EXPECT_NE(month.find("│\x1b[7m  6\x1b[0m      │"), std::string::npos) << month;

  // A pseudo-terminal gives StyleFor a real terminal even where the tests run without one.
  // O_NOCTTY keeps it from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The other side can be opened once grantpt and unlockpt have both succeeded, so these come
  // before the fopen.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::FILE* terminal = std::fopen(::ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  const char* term = std::getenv("TERM");
  // Copied now, because the setenv calls below may invalidate what getenv returned. After them the
  // pointer serves just to tell an unset TERM from an empty one.
  const std::string termBefore = term != nullptr ? term : "";
  ::setenv("TERM", "xterm", 1);
  ::unsetenv("NO_COLOR");
  EXPECT_TRUE(StyleFor(terminal).colour);
  ::setenv("NO_COLOR", "", 1);
  EXPECT_TRUE(StyleFor(terminal).colour) << "an empty NO_COLOR asks for nothing";
  ::setenv("NO_COLOR", "1", 1);
  EXPECT_FALSE(StyleFor(terminal).colour);
  ::unsetenv("NO_COLOR");
  ::setenv("TERM", "dumb", 1);
  EXPECT_FALSE(StyleFor(terminal).colour) << "a terminal that shows no attributes (an editor's shell)";
  // TERM goes back to what it was, or is unset again if it was not there, so that later tests in
  // this process see the same environment.
  if (term != nullptr) {
    ::setenv("TERM", termBefore.c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
  std::FILE* file = std::tmpfile();
  EXPECT_FALSE(StyleFor(file).colour);
  std::fclose(file);
  std::fclose(terminal);
  ::close(master);
}

TEST_F(CalendarViewsTest, ListingsAsJsonAndAfterATemplate) {
  // Days with nothing are listed too, with a count of 0, unlike the agenda, which has lines just
  // for what is stored.
  EXPECT_EQ(Velcal({"month", "--json"}).out.rfind(
                "[\n  {\"date\": \"2027-01-01\", \"weekday\": \"Fri\", \"count\": 0},\n"
                "  {\"date\": \"2027-01-02\", \"weekday\": \"Sat\", \"count\": 0},\n", 0),
            0u);
  EXPECT_NE(Velcal({"month", "--json"}).out.find("{\"date\": \"2027-01-10\", \"weekday\": \"Sun\", \"count\": 2}"),
            std::string::npos);
  EXPECT_EQ(Velcal({"week", "--format", "{weekday} {time} {text}"}).out,
            "Mon 07:15 EARLY\nWed 09:30 DENTIST AT NINE\nSun 07:00 \u2665 RUN\nSun 19:00 CONCERT\n");
  // Without options the fields are separated by tabs, with the waiting time last.
  EXPECT_EQ(Velcal({"next"}).out, "2027-01-06\t09:30\tDENTIST AT NINE\tin 1 h 30 min\n");
  EXPECT_EQ(Velcal({"next", "--json"}).out,
            "[\n  {\"date\": \"2027-01-06\", \"time\": \"09:30\", \"text\": \"DENTIST AT NINE\", "
            "\"until\": \"in 1 h 30 min\"}\n]\n");
  EXPECT_EQ(Velcal({"search", "run", "--json"}).out,
            "[\n  {\"date\": \"2027-01-10\", \"time\": \"07:00\", \"text\": \"\u2665 RUN\"}\n]\n");
  // No match still prints a valid, empty JSON array.
  EXPECT_EQ(Velcal({"search", "xyz", "--json"}).out, "[]\n");
  // Doubled braces print one brace, so {{{date}}} is a brace, the date and a brace. Five days from
  // the 6th end on the 10th, which leaves out the 11th. From 08:00 on the 6th to 07:00 on the 10th
  // is 3 days 23 hours, given as 3 days; the concert at 19:00 is past 4 days.
  EXPECT_EQ(Velcal({"agenda", "--days", "5", "--format", "{{{date}}} {until}"}).out,
            "{2027-01-06} in 1 h 30 min\n{2027-01-10} in 3 days\n{2027-01-10} in 4 days\n");
  // An unknown name, a brace left open and a brace never opened. The template is refused before
  // anything is printed, so standard output stays empty.
  for (const char* bad : {"{when}", "{date", "date}"}) {
    const VelcalRun refused = Velcal({"agenda", "--format", bad});
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_EQ(refused.out, "") << bad;
    EXPECT_NE(refused.err.find("--format: "), std::string::npos) << refused.err;
  }
}

TEST(TimeUntil, MinutesHoursAndDays) {
  const LocalNow now{Day("01-06-2027"), 9 * 60};
  // Now is 09:00, which is slot 9. Under a day the answer has hours and minutes, and zero minutes
  // are dropped; from a day on it has whole days, rounded down: 07:00 on the 9th is 2 days 22
  // hours ahead and reads as 2 days.
  const struct {
    DayNumber day;
    SlotIndex slot;
    const char* text;
  } cases[] = {
      {Day("01-06-2027"), 9, "now"},           {Day("01-06-2027"), 10, "in 15 min"},
      {Day("01-06-2027"), 13, "in 1 h"},       {Day("01-06-2027"), 14, "in 1 h 15 min"},
      {Day("01-07-2027"), 9, "in 1 day"},      {Day("01-09-2027"), 1, "in 2 days"},
      {Day("01-06-2027"), 8, "15 min ago"},    {Day("01-05-2027"), 9, "1 day ago"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UntilText({c.day, c.slot, Slot{}}, now), c.text) << c.text;
  }
}

}  // namespace
}  // namespace veltrano::velcal::testing
