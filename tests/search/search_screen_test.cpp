// The search screen on the scripted backend, today pinned to 12-05-1994: the
// box in capitals, the list and its window, Esc in the box and in the list,
// Enter and F10 jumping, a silent miss, an srch.tmp left alone, the search's
// own error handler, and F2 on the main screen.
#include "search/search_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/input.h"
#include "console/key_codes.h"
#include "mainscreen/main_screen.h"
#include "store/fault_seam.h"
#include "tests/mainscreen/main_screen_fixture.h"
#include "tests/support/day_file_bytes.h"

namespace veltrano {
namespace {

using testing::AppendRawRecord;
using testing::kPinnedDay;
using testing::ReadFileBytes;
using testing::kPinnedText;

constexpr DayNumber kNewYear = 5480;  // 01-01-1995
constexpr DayNumber kChristmas = 5473;  // 12-25-1994

class SearchScreenTest : public testing::MainScreenTest {
 protected:
  SearchScreenTest() {
    MouseReset(console);
    state.currentDay = kPinnedDay;
    // Something on every row, to see the screen come back.
    for (int row = 1; row <= Screen::kRows; ++row) {
      console.screen.Locate(row, 1);
      console.screen.SetColour(row % 16, 0);
      console.screen.Print(std::string(Screen::kCols, static_cast<char>('a' + row)));
    }
    before = console.screen;
  }

  void TypeText(const std::string& text) {
    for (const char c : text) Press(static_cast<unsigned char>(c));
  }

  // Runs the search; false when the script ran out while it still waited.
  bool Search() { return RunUntilIdle([](ProgramState& s) { RunSearch(SearchFieldsOf(s)); }); }

  bool ScreenRestored() const {
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        const Cell& now = console.screen.At(row, col);
        const Cell& then = before.At(row, col);
        if (now.ch != then.ch || now.attr != then.attr) return false;
      }
    }
    return true;
  }

  static std::string Entry(const char* date, const std::string& slot) {
    std::string entry = std::string(date) + " " + slot;
    entry.resize(78, ' ');
    return entry;
  }

  Screen before;
};

TEST_F(SearchScreenTest, SmallLettersBecomeCapitalsAndTheListShowsTheMatches) {
  AppendRawRecord(state.data.DayFilePath(), kNewYear, {{1, "DENTIST DR MILLER"}, {9, "LUNCH \"AT\" NOON"}});
  AppendRawRecord(state.data.DayFilePath(), kChristmas, {{2, "dentist in small letters"}, {3, "THE DENTIST"}});
  TypeText("  dentist");
  Press(kKeyEnter);
  EXPECT_FALSE(Search());
  EXPECT_EQ(TextAt(4, 1, 1), "\xC9");  // the double frame from row 4
  EXPECT_EQ(AttrAt(4, 1), 30);
  EXPECT_EQ(TextAt(15, 80, 1), "\xBC");
  EXPECT_EQ(TextAt(5, 2, 78), Entry("01-01-1995", "DENTIST DR MILLER"));
  EXPECT_EQ(AttrAt(5, 2), 121);
  EXPECT_EQ(TextAt(6, 2, 78), Entry("12-25-1994", "THE DENTIST"));
  EXPECT_EQ(AttrAt(6, 2), 31);
  EXPECT_EQ(TextAt(7, 2, 78), std::string(78, ' '));  // the small letters are not found
  EXPECT_EQ(state.currentDay, kPinnedDay);
}

TEST_F(SearchScreenTest, TheBoxTakesCapitals) {
  TypeText("ab c");
  EXPECT_FALSE(Search());
  EXPECT_EQ(TextAt(14, 19, 11), "Search for:");
  EXPECT_EQ(TextAt(14, 31, 32), "AB C" + std::string(28, ' '));
}

TEST_F(SearchScreenTest, EnterAndF10TakeTheHighlightedDayEscKeepsTheDay) {
  AppendRawRecord(state.data.DayFilePath(), kNewYear, {{1, "BOARD MEETING"}});
  AppendRawRecord(state.data.DayFilePath(), kChristmas, {{5, "STAFF MEETING"}});
  struct Case {
    const char* what;
    std::vector<int> listKeys;
    DayNumber day;
  };
  const Case cases[] = {
      {"Enter", {kKeyEnter}, kNewYear},
      {"Down, Enter", {kKeyDown, kKeyEnter}, kChristmas},
      {"F10", {kKeyDown, kKeyF10}, kChristmas},
      {"another key", {'x'}, kNewYear},
      {"Esc", {kKeyDown, kKeyEsc}, kPinnedDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state.currentDay = kPinnedDay;
    TypeText("MEETING");
    Press(kKeyEnter);
    for (const int key : c.listKeys) Press(key);
    ASSERT_TRUE(Search());
    EXPECT_EQ(state.currentDay, c.day);
    EXPECT_TRUE(ScreenRestored());
  }
}

TEST_F(SearchScreenTest, EscInTheBoxAndAMissChangeNothingAndSoundNothing) {
  AppendRawRecord(state.data.DayFilePath(), kNewYear, {{1, "BOARD MEETING"}});
  { std::ofstream(state.data.PathOf("srch.tmp"), std::ios::binary) << "5480,\"ANOTHER COPY'S LINE\"\r\n"; }
  const auto stamp = std::filesystem::last_write_time(state.data.PathOf("srch.tmp"));
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Esc" : "no match");
    TypeText("NOWHERE");
    Press(escape ? kKeyEsc : kKeyEnter);
    terminal.ClearTones();
    ASSERT_TRUE(Search());
    EXPECT_EQ(state.currentDay, kPinnedDay);
    EXPECT_TRUE(ScreenRestored());
    EXPECT_TRUE(terminal.ToneFrequencies().empty());
    EXPECT_EQ(terminal.Bells(), 0);
  }
  EXPECT_EQ(ReadFileBytes(state.data.PathOf("srch.tmp")), "5480,\"ANOTHER COPY'S LINE\"\r\n");
  EXPECT_EQ(std::filesystem::last_write_time(state.data.PathOf("srch.tmp")), stamp);
}

// Enter on the blank field: 65 entries a record, in file order (the later
// day stored first is listed first).
TEST_F(SearchScreenTest, TheEmptyTextListsEverySlotOfEveryRecord) {
  AppendRawRecord(state.data.DayFilePath(), kNewYear, {{1, "FIRST IN THE FILE"}});
  AppendRawRecord(state.data.DayFilePath(), kChristmas, {{56, "SLOT 56"}, {65, "SLOT 65"}});
  Press(kKeyEnter);
  EXPECT_FALSE(Search());
  EXPECT_EQ(TextAt(5, 2, 78), Entry("01-01-1995", "FIRST IN THE FILE"));
  EXPECT_EQ(TextAt(6, 2, 78), Entry("01-01-1995", ""));

  Press(kKeyEnter);
  for (int i = 0; i < 13; ++i) Press(kKeyRight);  // 1 + 13 x 10, held at the 130th
  EXPECT_FALSE(Search());
  EXPECT_EQ(TextAt(5, 2, 78), Entry("12-25-1994", "SLOT 56"));
  EXPECT_EQ(TextAt(14, 2, 78), Entry("12-25-1994", "SLOT 65"));
  EXPECT_EQ(AttrAt(14, 2), 121);

  Press(kKeyEnter);
  for (int i = 0; i < 13; ++i) Press(kKeyRight);
  Press(kKeyEnter);
  ASSERT_TRUE(Search());
  EXPECT_EQ(state.currentDay, kChristmas);
}

TEST_F(SearchScreenTest, ASlotWithQuotesShowsAsStored) {
  AppendRawRecord(state.data.DayFilePath(), kNewYear, {{4, "SAY \"HI\", THEN \"BYE\""}});
  TypeText("\"HI\"");
  Press(kKeyEnter);
  EXPECT_FALSE(Search());
  EXPECT_EQ(TextAt(5, 2, 78), Entry("01-01-1995", "SAY \"HI\", THEN \"BYE\""));
}

// A record whose day the date texts cannot show is listed as ten "%" and
// choosing it keeps the day: the main screen could not paint it.
TEST_F(SearchScreenTest, ADayThatCannotBeShownIsListedButNotTaken) {
  AppendRawRecord(state.data.DayFilePath(), 32000, {{1, "FAR FUTURE"}});
  TypeText("FAR");
  Press(kKeyEnter);
  EXPECT_FALSE(Search());
  EXPECT_EQ(TextAt(5, 2, 78), Entry("%%%%%%%%%%", "FAR FUTURE"));
  TypeText("FAR");
  Press(kKeyEnter);
  Press(kKeyEnter);
  ASSERT_TRUE(Search());
  EXPECT_EQ(state.currentDay, kPinnedDay);
}

// A failed read shows the search's own error line; [A]bort ends the search
// with the day unchanged, [R]etry reads again.
TEST_F(SearchScreenTest, AFailedReadOffersAbortAndRetry) {
  AppendRawRecord(state.data.DayFilePath(), kNewYear, {{1, "BOARD MEETING"}});
  const std::string line = " 70  File Locked - Check With Other Operators [A]bort/[R]etry";
  std::string shown;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.kind != InputEvent::Kind::Key) return;
    if (event.key == kKeyEnter && shown.empty()) FailNthFileOperation(1, EACCES);
    if (event.key == 'a' || event.key == 'r') shown = terminal.Shown().Text(2, 1, line.size());
  };
  TypeText("MEETING");
  Press(kKeyEnter);
  Press('a');
  ASSERT_TRUE(Search());
  EXPECT_EQ(shown, line);
  EXPECT_EQ(state.currentDay, kPinnedDay);
  EXPECT_TRUE(ScreenRestored());

  shown.clear();
  TypeText("MEETING");
  Press(kKeyEnter);
  Press('r');
  Press(kKeyEnter);  // on the list
  ASSERT_TRUE(Search());
  EXPECT_EQ(shown, line);
  EXPECT_EQ(state.currentDay, kNewYear);
  ClearFileFaults();
}

// F2 on the main screen: the chosen day is shown there afterwards.
TEST_F(SearchScreenTest, F2OnTheMainScreenMovesToTheChosenDay) {
  AppendRawRecord(state.data.DayFilePath(), kChristmas, {{1, "XMAS DINNER"}});
  state.todayText = kPinnedText;
  state.sub.search = RunSearch;
  Press(kKeyF2);
  TypeText("dinner");
  Press(kKeyEnter);
  Press(kKeyEnter);
  EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
  EXPECT_EQ(state.currentDay, kChristmas);
  EXPECT_EQ(TextAt(25, 53, 18), "SUN  Dec. 25, 1994");
  EXPECT_EQ(TextAt(11, 12, 11), "XMAS DINNER");
}

}  // namespace
}  // namespace veltrano
