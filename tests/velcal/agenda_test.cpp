// The reading commands: command-line dates, agenda lines and JSON, next with
// and without --within, search with the search screen's matching, exit
// statuses, and that none of them creates vl.dat.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "store/slot_times.h"
#include "tests/velcal/velcal_fixture.h"

namespace veltrano::velcal::testing {
namespace {

// Checks how command-line dates are read, then runs the reading commands against a small book and
// compares their output and exit status. The fixture's clock stands at 08:00 on 2027-01-01 until a
// test moves now_, and both relative dates and next are measured from it. Status 0 means something
// was found, 1 that nothing matched, and 2 an error in the arguments or a book that is not there.
// Tests fill the book with Store, often out of order, so that sorted output is the command's own
// work.
TEST(CommandDates, EveryWrittenFormAndTheRangeEnds) {
  const DayNumber today = Day("01-01-2027");
  const struct {
    const char* text;
    DayNumber expected;  // InvalidDayNumber: refused
  } cases[] = {
      {"2027-01-05", Day("01-05-2027")}, {"01-05-2027", Day("01-05-2027")},
      {"today", today},                  {"tomorrow", Day("01-02-2027")},
      {"+31", Day("02-01-2027")},        {"-1", Day("12-31-2026")},
      {"1900-01-01", Day("01-01-1900")}, {"2065-11-17", Day("11-17-2065")},
      {"2065-11-18", InvalidDayNumber},  {"1899-12-31", InvalidDayNumber},
      {"2027-02-30", InvalidDayNumber},  {"2027-1-5", InvalidDayNumber},
      {"01/05/2027", InvalidDayNumber},  {"+", InvalidDayNumber},
      {"+3x", InvalidDayNumber},         {"", InvalidDayNumber},
  };
  // A refused text turns into InvalidDayNumber, so refusals and real dates share one comparison.
  // Both ends of the range are accepted, and the day just outside each is refused.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCommandDate(c.text, today).value_or(InvalidDayNumber), c.expected) << c.text;
  }
}

TEST_F(VelcalTest, AgendaListsTheRangeInDateAndTimeOrderFromEachDaysFirstRecord) {
  // The trailing blanks are stored on purpose: the listing below must show the text without them.
  Store(Day("01-02-2027"), 3, "LATER DAY  ");
  Store(Day("01-01-2027"), 65, "LAST SLOT");
  // The text is stored in CP437 and printed as UTF-8: byte 3 comes out as a heart and byte 0x82 as
  // an accented e.
  Store(Day("01-01-2027"), 1, "\x03 CAF\x82");
  // A second record of 01-01-2027 behind the first: the screens never show it.
  std::string bytes = veltrano::testing::ReadFileBytes(DayFile());
  // Appended to the raw file because the test needs two records of one day. The agenda must take
  // the first and leave HIDDEN out.
  bytes += veltrano::testing::RecordBytes(veltrano::testing::MakeRecord(Day("01-01-2027"), "HIDDEN", 2));
  veltrano::testing::WriteFileBytes(DayFile(), bytes);

  // Without options the range is today alone, and the whole of it: the 07:00 line is listed
  // although the clock is already at 08:00.
  const VelcalRun today = Velcal({"agenda"});
  EXPECT_EQ(today.status, 0);
  EXPECT_EQ(today.out, "2027-01-01\t07:00\t\u2665 CAF\u00e9\n2027-01-01\t23:00\tLAST SLOT\n");
  EXPECT_EQ(Velcal({"agenda", "--days", "2"}).out,
            today.out + "2027-01-02\t07:30\tLATER DAY\n");
  EXPECT_EQ(Velcal({"agenda", "--days", "900"}).out,
            today.out + "2027-01-02\t07:30\tLATER DAY\n") << "a long range is one pass of the file";
  EXPECT_EQ(Velcal({"agenda", "--from", "tomorrow", "--json"}).out,
            "[\n  {\"date\": \"2027-01-02\", \"time\": \"07:30\", \"text\": \"LATER DAY\"}\n]\n");
  // An empty range exits with 1, yet with --json it still prints an empty array, so a reader of
  // the output gets valid JSON.
  EXPECT_EQ(Velcal({"agenda", "--from", "2027-01-03"}).status, 1);
  EXPECT_EQ(Velcal({"agenda", "--from", "2027-01-03", "--json"}).out, "[]\n");
}

TEST_F(VelcalTest, NextIsTheFirstSlotFromNowWithinTheMinutesAsked) {
  Store(Day("01-01-2027"), 4, "EARLIER");       // 07:45, before now (08:00)
  Store(Day("01-01-2027"), 7, "STANDUP");       // 08:30
  Store(Day("02-20-2027"), 1, "FAR AWAY");
  EXPECT_EQ(Velcal({"next"}).out, "2027-01-01\t08:30\tSTANDUP\tin 30 min\n");
  // The far end of the window counts: 08:30 is exactly 30 minutes away, so 30 finds it and 29 does
  // not.
  EXPECT_EQ(Velcal({"next", "--within", "30"}).status, 0);
  const VelcalRun tooSoon = Velcal({"next", "--within", "29"});
  EXPECT_EQ(tooSoon.status, 1);
  EXPECT_EQ(tooSoon.out, "");
  // Moving the clock past 08:30 leaves only the February entry. From 09:00 to 07:00 fifty dates
  // later is 49 days and 22 hours, shown as 49 whole days.
  now_.minute = 9 * 60;
  EXPECT_EQ(Velcal({"next"}).out, "2027-02-20\t07:00\tFAR AWAY\tin 49 days\n") << "weeks ahead";
}

// The cron line: a run every N minutes, at the minutes cron gives, announces
// every appointment exactly once, however N and the quarter hours line up.
TEST_F(VelcalTest, NextWithinRunEveryThoseMinutesAnnouncesEachAppointmentOnce) {
  // The window leaves out the present minute and includes its last one, so runs N minutes apart
  // meet without gap or overlap. With N = 7 the 07:58 run covers 07:59 to 08:05 and is the one
  // that announces 08:00.
  const DayNumber today = Day("01-01-2027");
  for (SlotIndex slot = 5; slot <= 9; ++slot) {  // 08:00 .. 09:00, each quarter
    Store(today, slot, "MEETING " + std::to_string(slot));
  }
  for (const int every : {5, 7, 15, 20, 60}) {
    std::map<std::string, int> announced;
    // The runs begin half an hour before the first meeting and go on half an hour past the last,
    // so both a missed and a repeated announcement would show.
    for (int minute = 7 * 60 + 30; minute <= 9 * 60 + 30; minute += every) {
      now_.minute = minute;
      const VelcalRun run = Velcal({"next", "--within", std::to_string(every)});
      EXPECT_EQ(run.status, run.out.empty() ? 1 : 0);
      // One run may print several lines: with N = 60 the 07:30 run announces 08:00, 08:15 and
      // 08:30. Each line is counted by its full text.
      for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos;
           at = end + 1) {
        ++announced[run.out.substr(at, end - at)];
      }
    }
    std::map<std::string, int> once;
    for (SlotIndex slot = 5; slot <= 9; ++slot) {
      // These lines have no closing field such as "in 30 min", which plain next does print.
      once["2027-01-01\t" + SlotClockText(slot) + "\tMEETING " + std::to_string(slot)] = 1;
    }
    EXPECT_EQ(announced, once) << "every " << every << " minutes";
  }
  // Plain next counts the present minute and --within does not, so at 09:00 the two give different
  // answers for the same appointment.
  now_.minute = 9 * 60;
  EXPECT_EQ(Velcal({"next", "--within", "5"}).status, 1) << "09:00 was the 08:55 run's";
  EXPECT_EQ(Velcal({"next"}).out, "2027-01-01\t09:00\tMEETING 9\tnow\n") << "plain next still shows it";
  EXPECT_EQ(Velcal({"next", "--within", "0"}).status, 2) << "a window of no minutes";
}

// The search text is trimmed and put in capitals, then looked for anywhere in the stored text, so
// BOB also finds BOBBY'S. The stored text is not changed, which is why the small-letter entry
// stays out.
TEST_F(VelcalTest, SearchMatchesAsTheSearchScreenDoes) {
  Store(Day("01-05-2027"), 2, "LUNCH WITH BOB");
  Store(Day("01-03-2027"), 9, "BOBBY'S PARTY");
  Store(Day("01-04-2027"), 9, "bob in small letters");  // not what the editor stores
  EXPECT_EQ(Velcal({"search", "  bob "}).out,
            "2027-01-03\t09:00\tBOBBY'S PARTY\n2027-01-05\t07:15\tLUNCH WITH BOB\n");
  EXPECT_EQ(Velcal({"search", "WITH  BOB"}).status, 1) << "blanks inside must match";
  // A text of blanks alone is an error, not a search that finds nothing.
  EXPECT_EQ(Velcal({"search", "   "}).status, 2);
}

TEST_F(VelcalTest, ReadingCommandsNeverCreateTheDayFileAndBadArgumentsAreErrors) {
  // No book here: each says so (exit 2) rather than listing nothing.
  for (const std::vector<std::string>& reading :
       {std::vector<std::string>{"agenda"}, {"next"}, {"search", "X"}, {"deleted"}}) {
    const VelcalRun run = Velcal(reading);
    EXPECT_EQ(run.status, 2) << reading.front();
    EXPECT_NE(run.err.find("no appointment book in " + directory_.path().string() + " (no vl.dat)"),
              std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
  // The book has to exist from here on; without one, agenda would exit with 2 for that reason and
  // the argument checks would prove nothing.
  Store(Day("01-05-2027"), 1, "");  // a book, but nothing today
  const VelcalRun badDate = Velcal({"agenda", "--from", "2027-13-01"});
  EXPECT_EQ(badDate.status, 2);
  EXPECT_NE(badDate.err.find("2027-13-01: there is no month 13"), std::string::npos) << badDate.err;
  // --to and --days both set the end of the range, so giving the two together is refused.
  EXPECT_EQ(Velcal({"agenda", "--to", "2027-01-05", "--days", "3"}).status, 2);
  EXPECT_EQ(Velcal({"agenda", "--within", "5"}).status, 2) << "not an option of agenda";
  EXPECT_EQ(Velcal({"frobnicate"}).status, 2);
  const VelcalRun missing = Velcal({"--data", In("no-such-directory"), "agenda"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(In("no-such-directory")), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace veltrano::velcal::testing
