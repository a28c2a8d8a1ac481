// velcal add: clock times, the slot of the quarter hour, the text in capitals
// joined in front of what a line holds, --at-next-free, and every refusal
// (past 67 characters, outside the day's lines, a day open elsewhere), which
// writes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/markers.h"
#include "tests/velcal/velcal_fixture.h"
#include "velcal/clock_times.h"

namespace veltrano::velcal::testing {
namespace {

// Checks the clock-time parser on its own, then runs whole add commands against a book in the
// fixture's directory. Each command test looks at three things together: the exit status, what
// went to out or err, and what the day file holds afterwards. Status 0 means the text was written,
// 1 that the line already held it, and 2 a refusal. The tests set up earlier contents with Store,
// and slot numbers count quarter hours from 1 at 07:00, so 09:30 is slot 11.
TEST(ClockTimes, TwentyFourAndTwelveHourForms) {
  const struct {
    const char* text;
    int minute;  // -1: refused
  } cases[] = {
      {"9:30", 570},    {"09:30", 570},  {"23:59", 1439}, {"0:00", 0},     {"9:30am", 570},
      {"9:30PM", 1290}, {"12:00am", 0},  {"12:15pm", 735}, {"9pm", 1260},  {"12am", 0},
      {"24:00", -1},    {"9", -1},       {"9:3", -1},     {"9:300", -1},   {"13:00pm", -1},
      {"0:30am", -1},   {"9:60", -1},    {"", -1},        {"9:30xm", -1},  {":30", -1},
      {"9.30", -1},     {"-9:30", -1},
  };
  // A refused text comes back empty and turns into -1, which no accepted time can equal, since
  // minutes run from 0 to 1439.
  for (const auto& c : cases) EXPECT_EQ(ParseClockTime(c.text).value_or(-1), c.minute) << c.text;
}

// A time is rounded down to its quarter: 9:40am is 160 minutes past 07:00, ten whole quarters,
// which gives slot 11 and prints as 09:30.
TEST_F(VelcalTest, AddWritesTheQuarterHourInCapitalsAndPrintsTheLine) {
  const VelcalRun added = Velcal({"add", "2027-01-05", "9:40am", "dentist", "at", "nine"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, "2027-01-05\t09:30\tDENTIST AT NINE\n");
  // The first add in an empty directory creates the book. The notice goes to err, so out still
  // holds just the appointment line.
  EXPECT_NE(added.err.find("a new appointment book in"), std::string::npos) << added.err;
  EXPECT_EQ(SlotText(Day("01-05-2027"), 11), "DENTIST AT NINE");
  // The day's lines end to end.
  EXPECT_EQ(Velcal({"add", "2027-01-05", "7:00", "first"}).status, 0);
  // 11:14pm is the last minute that still rounds down to 23:00, slot 65; one minute later would be
  // past the book's lines.
  EXPECT_EQ(Velcal({"add", "2027-01-05", "11:14pm", "last"}).out, "2027-01-05\t23:00\tLAST\n");
}

TEST_F(VelcalTest, AddJoinsInFrontOfALineThatHoldsTextOrTakesTheNextFree) {
  Store(Day("01-05-2027"), 11, "DENTIST");
  Store(Day("01-05-2027"), 12, "STANDUP");
  const VelcalRun joined = Velcal({"add", "01-05-2027", "09:30", "call", "bob"});
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, "2027-01-05\t09:30\tCALL BOB|DENTIST\n");
  // Store has already made the book here, so there is no notice about a new one.
  EXPECT_EQ(joined.err, "");

  // Adding a text the line already holds changes nothing and exits with 1, so a repeated command
  // does not pile up copies.
  const VelcalRun again = Velcal({"add", "01-05-2027", "09:30", "CALL BOB"});
  EXPECT_EQ(again.status, 1) << "already there";
  EXPECT_EQ(SlotText(Day("01-05-2027"), 11), "CALL BOB|DENTIST");

  // The search starts at the given time itself and goes forward: slots 11 and 12 are taken, so
  // slot 13, 10:00, gets the text.
  const VelcalRun free = Velcal({"add", "01-05-2027", "09:30", "--at-next-free", "review"});
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_EQ(free.out, "2027-01-05\t10:00\tREVIEW\n") << "09:30 and 09:45 hold text";

  // Slot 65 is the day's last line, so once it is filled a search from 23:00 has nowhere left to
  // go, and it does not run on into the next day.
  Store(Day("01-05-2027"), 65, "LATE");
  const VelcalRun none = Velcal({"add", "01-05-2027", "23:00", "--at-next-free", "later"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no blank line from 23:00"), std::string::npos) << none.err;
}

TEST_F(VelcalTest, AddRefusesWhatWouldCutOrMisplaceAText) {
  Store(Day("01-05-2027"), 11, std::string(62, 'X'));  // "LUNCH|" in front: 68
  // Taken after Store, so the comparison at the end covers the refused commands and nothing else.
  const std::string before = veltrano::testing::ReadFileBytes(DayFile());
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } refused[] = {
      {{"add", "01-05-2027", "10:00", std::string(68, 'a')}, "the text has 68 characters: a line holds 67"},
      {{"add", "01-05-2027", "09:30", "lunch"}, "2027-01-05 09:30: joined in front of what the line holds"},
      {{"add", "01-05-2027", "6:45", "early"}, "\"6:45\": the book's lines run from 07:00 am to 11:00 pm"},
      {{"add", "01-05-2027", "23:15", "late"}, "\"23:15\": the book's lines run from 07:00 am to 11:00 pm"},
      {{"add", "01-05-2027", "noon", "x"}, "\"noon\" is not a time"},
      {{"add", "01-05-2027", "9:30", "pm", "dentist"}, "\"9:30 pm\": write the time as one word (9:30pm)"},
      {{"add", "01-05-2027", "9", "AM"}, "\"9 AM\": write the time as one word (9am)"},
      {{"add", "01-05-2027", "10:00", "  "}, "add needs a TEXT that is not blank"},
      {{"add", "01-05-2027", "10:00"}, "add takes DATE TIME TEXT..."},
      {{"add", "01-05-2027", "10:00", "caf\u00e9 \u20ac 5"}, "the text holds \"\u20ac\", a character the screens cannot show"},
      {{"add", "01-05-2027", "10:00", "caf\xff"}, "the text holds \"\\xff\", a character the screens cannot show"},
  };
  for (const auto& c : refused) {
    const VelcalRun run = Velcal(c.arguments);
    EXPECT_EQ(run.status, 2) << c.message;
    // The wanted message is looked for as a part of err, so other words around it do not matter.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(veltrano::testing::ReadFileBytes(DayFile()), before) << "nothing written";
  // The argument has 70 characters, but 2 blanks in front and 1 behind are dropped before the
  // length is checked. The 10:00 line is still blank, so nothing is joined to it.
  EXPECT_EQ(Velcal({"add", "01-05-2027", "10:00", "  " + std::string(67, 'a') + " "}).status, 0)
      << "67 fit, the blanks around them no part of the text";
}

TEST_F(VelcalTest, AddLeavesADayOpenInAnotherEditorUnlessForced) {
  MarkerState editing;  // this process plays the other copy
  CreateMarker(data_, editing, Day("01-05-2027"));
  const VelcalRun refused = Velcal({"add", "2027-01-05", "9:00", "review"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("2027-01-05 is open in another copy's editor (--force"), std::string::npos)
      << refused.err;
  // The refusal comes before the book is created, so not even an empty day file is left.
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
  EXPECT_EQ(Velcal({"add", "--force", "2027-01-05", "9:00", "review"}).status, 0);
  EXPECT_EQ(SlotText(Day("01-05-2027"), 9), "REVIEW");
  // The marker has to stay until here, or the forced add above would not have met an open day.
  DeleteOwnMarker(editing);
}

}  // namespace
}  // namespace veltrano::velcal::testing
