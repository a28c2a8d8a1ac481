// The main screen on the scripted backend with today pinned to 12-05-1994: the
// start, the moves and their clicks, the day's lines, Enter through the marker,
// the hand-overs, errors and quitting.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calendar/day_numbers.h"
#include "console/input.h"
#include "console/key_codes.h"
#include "errors/error_screens.h"
#include "mainscreen/main_screen.h"
#include "mainscreen/startup.h"
#include "main_screen_fixture.h"
#include "store/fault_seam.h"
#include "store/io_error.h"
#include "store/markers.h"

namespace veltrano {
namespace {

using testing::AppendRawRecord;
using testing::kPinnedDay;
using testing::kPinnedText;
using testing::kPinnedToday;
using testing::MainScreenTest;

// A refusal or an error screen sounds these two tones, so the tests count in pairs: two beeps give
// four entries and four beeps give eight.
const std::vector<int> kOneBeep = {400, 200};

// Starts the main screen on `date` as the current day (today stays pinned).
class MovedMainScreenTest : public MainScreenTest {
 protected:
  // Sets by hand what a normal start would set, so that a test can enter at RedisplayMainScreen,
  // which keeps the current day. RestartMainScreen would take the day from the clock again and
  // lose the date chosen here.
  void StartOn(const std::string& date) {
    MouseReset(console);
    state.todayText = kPinnedText;
    state.currentDay = ParseDate(date);
  }
};

TEST_F(MainScreenTest, StartShowsTodayAfterTheTitleWithoutCreatingFiles) {
  // False is the wanted result here and in most tests: the script ran out while the program was
  // waiting for input. True would mean that it had quit by itself.
  EXPECT_FALSE(RunUntilIdle(StartVeltrano));
  EXPECT_EQ(TextAt(6, 35, 12), "Version 4.00");  // the title waits for a key

  // Drops whatever the first run sounded, so that the check for no tones at the end speaks for the
  // second start alone.
  terminal.ClearTones();
  Press(' ');
  EXPECT_FALSE(RunUntilIdle(StartVeltrano));
  EXPECT_EQ(TextAt(25, 1, 13), "Today's Date:");
  EXPECT_EQ(TextAt(25, 15, 18), kPinnedText);
  EXPECT_EQ(AttrAt(25, 15), 0x0E);
  EXPECT_EQ(TextAt(25, 53, 18), kPinnedText);
  EXPECT_EQ(TextAt(25, 71, 10), std::string(10, ' '));
  // The date text fills columns 53 to 70. Columns 71 and 80 are the two ends of the ten blanks
  // after it, which complete a field of 28 cells.
  for (int col : {71, 80}) EXPECT_EQ(AttrAt(25, col), 0x00) << col;  // the 28 blanks
  EXPECT_EQ(AttrAt(11, 3), 0x0E);   // the time labels
  EXPECT_EQ(AttrAt(11, 12), 0x00);  // the emptied list area
  EXPECT_EQ(AttrAt(23, 78), 0x00);
  EXPECT_EQ(AttrAt(2, 23), 0x11);   // the calendar box's blue fill
  EXPECT_EQ(AttrAt(9, 2), 0x11);
  EXPECT_EQ(console.screen.cursorRow, 1);
  EXPECT_EQ(console.screen.cursorCol, 1);
  EXPECT_EQ(state.currentDay, kPinnedDay);
  // Zero means that the file holds no record for the day. Found records count from 1.
  EXPECT_EQ(state.recordNumber, 0);
  EXPECT_EQ(state.data.DayFilePath(), (directory.path() / "vl.dat").string());
  EXPECT_EQ(TextAt(11, 3, 8), "07:00 am");
  EXPECT_EQ(TextAt(23, 3, 8), "10:00 am");
  EXPECT_EQ(TextAt(11, 12, 67), std::string(67, ' '));
  EXPECT_EQ(TextAt(9, 33, 33), std::string(33, '|'));
  EXPECT_EQ(TextAt(2, 2, 21), " December        1994");
  // December 1994 begins on a Thursday, so the first week row holds only the 1st to the 3rd and
  // the 5th falls in the next one.
  EXPECT_EQ(AttrAt(5, 6), 49);  // the 5th: a Monday in the second week row
  EXPECT_TRUE(terminal.ToneFrequencies().empty());
  // Merely looking at a day must leave the disk alone: neither vl.dat nor a marker may appear,
  // although the path of the day file is already known.
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

struct MoveCase {
  int key;
  const char* from;
  const char* expected;
};

TEST_F(MovedMainScreenTest, EveryMoveKey) {
  // Moves count days, not calendar units: 1, 7, 30 and 365. That is why '+' from 01-31-1995 lands
  // on 03-02 (28 days of February and 2 more), and why PgDn from 03-15-1995 lands on 03-14-1996,
  // the leap day having used up one of the 365. From 02-15-1995 the leap day is not yet reached
  // and the date stays the same.
  const std::vector<MoveCase> cases = {
      {kKeyRight, "12-05-1994", "TUE  Dec. 06, 1994"},
      {kKeyLeft, "12-05-1994", "SUN  Dec. 04, 1994"},
      {kKeyDown, "12-05-1994", "MON  Dec. 12, 1994"},
      {kKeyUp, "12-05-1994", "MON  Nov. 28, 1994"},
      {'+', "12-05-1994", "WED  Jan. 04, 1995"},
      {'-', "12-05-1994", "SAT  Nov. 05, 1994"},
      {kKeyPgDn, "12-05-1994", "TUE  Dec. 05, 1995"},
      {kKeyPgUp, "12-05-1994", "SUN  Dec. 05, 1993"},
      {kKeyPgDn, "02-15-1995", "THU  Feb. 15, 1996"},
      {kKeyPgDn, "03-15-1995", "THU  Mar. 14, 1996"},
      {'+', "01-31-1995", "THU  Mar. 02, 1995"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " key " + std::to_string(c.key));
    StartOn(c.from);
    Press(c.key);
    EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
    EXPECT_EQ(TextAt(25, 53, 18), c.expected);
    // The state and the painted row are compared separately, since either could be left behind on
    // the old day while the other moves.
    EXPECT_EQ(state.apptText, c.expected);
    EXPECT_EQ(TextAt(25, 15, 18), kPinnedText);
  }
}

struct ClickCase {
  int row, col, button;
  const char* expected;
};

TEST_F(MovedMainScreenTest, ClicksOnTheLegendMove) {
  // Neighbouring cells go opposite ways: on row 4 column 47 steps back and 48 forward, while on
  // row 5 column 47 is the forward move of 30 days and 48 the backward one. The buttons vary on
  // purpose, as the right and middle ones must work like the left.
  const std::vector<ClickCase> cases = {
      {4, 48, kButtonLeft, "TUE  Dec. 06, 1994"},  {4, 47, kButtonLeft, "SUN  Dec. 04, 1994"},
      {4, 63, kButtonRight, "MON  Dec. 12, 1994"}, {4, 62, kButtonMiddle, "MON  Nov. 28, 1994"},
      {5, 47, kButtonLeft, "WED  Jan. 04, 1995"},  {5, 48, kButtonLeft, "SAT  Nov. 05, 1994"},
      {5, 69, kButtonLeft, "TUE  Dec. 05, 1995"},  {5, 65, kButtonLeft, "SUN  Dec. 05, 1993"},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    StartOn("12-05-1994");
    ClickAt(c.row, c.col, c.button);
    EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
    EXPECT_EQ(TextAt(25, 53, 18), c.expected);
  }
}

TEST(MainScreenClicks, LabelAreasBecomeKeys) {
  struct Case {
    int row, col, expected;
  };
  // The cells sit on both sides of the label edges: column 33 still belongs to F1 and 34 does not,
  // and column 67 is the gap between PgUp and PgDn. A click outside the labels comes back as the
  // click code it went in with, which the main screen then refuses.
  const std::vector<Case> cases = {
      {4, 26, kKeyF1},     {4, 33, kKeyF1},    {4, 34, kClickLeft}, {4, 36, kKeyF2},
      {4, 44, kKeyF2},     {5, 26, kKeyF3},    {5, 44, kKeyF4},     {8, 69, kKeyF10},
      {8, 76, kKeyF10},    {8, 77, kClickLeft}, {11, 12, kKeyEnter}, {23, 78, kKeyEnter},
      {10, 40, kClickLeft}, {24, 40, kClickLeft}, {11, 11, kClickLeft}, {5, 66, kKeyPgUp},
      {5, 67, kClickLeft}, {5, 68, kKeyPgDn},  {3, 10, kClickLeft}, {0, 0, kClickLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    EXPECT_EQ(MainScreenClickKey(kClickLeft, c.row, c.col), c.expected);
  }
  EXPECT_EQ(MainScreenClickKey('a', 0, 0), 'a');  // a key never matches
}

TEST_F(MovedMainScreenTest, RefusedKeysAndClicksBeepAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void()> script;
  };
  // The scripts are stored as functions because they must queue their input only when their own
  // round comes, after the day is set and the tones are cleared. "Unwired" means that the test has
  // put no function into state.sub for that key.
  const std::vector<Case> cases = {
      {"a", [&] { Press('a'); }},
      {"calendar click", [&] { ClickAt(5, 10); }},
      {"F1 unwired", [&] { Press(kKeyF1); }},
      {"F2 unwired", [&] { Press(kKeyF2); }},
      {"F3 unwired", [&] { Press(kKeyF3); }},
      {"F4 unwired", [&] { Press(kKeyF4); }},
      {"Enter unwired", [&] { Press(kKeyEnter); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOn("12-05-1994");
    terminal.ClearTones();
    c.script();
    EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
    EXPECT_EQ(terminal.ToneFrequencies(), kOneBeep);
    EXPECT_EQ(state.currentDay, kPinnedDay);
    EXPECT_EQ(TextAt(25, 53, 18), kPinnedText);
  }
}

// A machine clock outside 1900..2065 (a dead clock battery, a test rig) shows
// the nearest day of the range, with its date and calendar, and moves work.
TEST_F(MainScreenTest, AClockOutsideTheRangeShowsTheNearestDayOfIt) {
  struct Case {
    const char* clock;
    DayNumber shown;
    const char* apptText;
    const char* header;
  };
  // 11-18-2065 and 12-31-1899 are the first days beyond either end, so an error of one day in the
  // limits would show here. The far dates must be held at the same ends.
  for (const Case c : {Case{"01-10-2070", LastFormattableDay, "TUE  Nov. 17, 2065", " November        2065"},
                       Case{"12-31-2065", LastFormattableDay, "TUE  Nov. 17, 2065", " November        2065"},
                       Case{"11-18-2065", LastFormattableDay, "TUE  Nov. 17, 2065", " November        2065"},
                       Case{"12-31-1899", FirstFormattableDay, "SUN  Jan. 01, 1900", " January         1900"}}) {
    SCOPED_TRACE(c.clock);
    const std::string clock = c.clock;
    // The function stays in the state after this round is over, so it keeps its own copy of the
    // string.
    state.systemDate = [clock] { return clock; };
    terminal.ClearTones();
    EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
    EXPECT_EQ(state.currentDay, c.shown);
    EXPECT_EQ(TextAt(25, 53, 18), c.apptText);
    EXPECT_EQ(TextAt(2, 2, 21), c.header);
    // The next restart reads the same clock and begins at the same end of the range, so the key
    // has to point inwards: left from the last day, right from the first.
    Press(c.shown == LastFormattableDay ? kKeyLeft : kKeyRight);
    EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
    EXPECT_TRUE(terminal.ToneFrequencies().empty()) << "the move back into the range is taken";
  }
}

TEST_F(MovedMainScreenTest, MovesPastTheEndsOfTheRangeAreRefused) {
  struct Case {
    const char* from;
    int key;
  };
  // Each move would overshoot by its full step: 11-11-2065 plus 7 is 11-18, one day too far, and
  // 01-20-1900 minus 30 falls in December 1899. The move is refused whole, not shortened to the
  // last possible day.
  for (const Case c : {Case{"11-17-2065", kKeyRight}, Case{"11-17-2065", kKeyPgDn},
                       Case{"11-11-2065", kKeyDown}, Case{"01-01-1900", kKeyLeft},
                       Case{"01-20-1900", '-'}, Case{"06-01-1900", kKeyPgUp}}) {
    SCOPED_TRACE(std::string(c.from) + " key " + std::to_string(c.key));
    StartOn(c.from);
    terminal.ClearTones();
    Press(c.key);
    EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
    EXPECT_EQ(terminal.ToneFrequencies(), kOneBeep);
    EXPECT_EQ(state.currentDay, ParseDate(c.from));
  }
}

TEST_F(MainScreenTest, TheFirstOfTwoRecordsIsShown) {
  AppendRawRecord(state.data.DayFilePath(), 61, {{1, "OTHER DAY"}});
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "FIRST RECORD"}, {13, "TEN O'CLOCK"}, {14, "LATER"}});
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "SECOND RECORD"}, {2, "MORE"}});
  EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
  // The number is the record's place in the file, counted from 1: the other day's record is first,
  // and today's first record is second. The later record for the same day is passed over, and its
  // slot 2 must not be mixed in.
  EXPECT_EQ(state.recordNumber, 2);
  EXPECT_EQ(TextAt(11, 12, 67), "FIRST RECORD" + std::string(55, ' '));
  EXPECT_EQ(AttrAt(11, 12), 0x0E);
  // The list has 13 rows, 11 to 23, and slot s stands on row 10 + s.
  EXPECT_EQ(TextAt(23, 12, 11), "TEN O'CLOCK");  // slot 13; slot 14 is not listed
  EXPECT_EQ(TextAt(12, 12, 4), "    ");
  EXPECT_EQ(CharAt(9, 33), 221);  // slot 1 only
  // Two slots share one cell of the strip, at column 33 + (s - 1) / 2 rounded down: slot 1 gives
  // 33, and slots 13 and 14 both give 39. Character 221 fills the left half for the first of the
  // pair, 219 the whole cell for both.
  EXPECT_EQ(CharAt(9, 39), 219);  // slots 13 and 14
  EXPECT_EQ(CharAt(9, 34), '|');
}

TEST_F(MainScreenTest, AMoveReadsTheDayAgain) {
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay + 1, {{1, "TOMORROW"}});
  Press(kKeyRight);
  Press(kKeyLeft);
  EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
  // Tomorrow was record 1, so a zero here proves that the way back looked today up again. Without
  // that, tomorrow's record number, lines and strip would stay under today's date.
  EXPECT_EQ(state.recordNumber, 0);
  EXPECT_EQ(TextAt(11, 12, 8), "        ");
  EXPECT_EQ(TextAt(9, 33, 33), std::string(33, '|'));
}

// The day editor as a stand-in that records what it saw.
struct EditorProbe {
  int calls = 0;
  bool markerExisted = false;
  bool markerOwned = false;
  DayNumber day = 0;
  // The stored function points back to this probe, so the probe must stay in place and outlive
  // every run that can open the editor.
  void Attach(ProgramState& state) {
    state.sub.editDay = [this](ProgramState& s) {
      ++calls;
      day = s.currentDay;
      markerExisted = std::filesystem::exists(s.data.PathOf(MarkerName(s.currentDay)));
      markerOwned = s.marker.own && s.marker.name == MarkerName(s.currentDay);
    };
  }
};

// The editor ran once, on `day` with its marker held, and the marker went when it left.
void ExpectEditedOnceAndFreed(const EditorProbe& editor, const DataDirectory& data, DayNumber day) {
  EXPECT_EQ(editor.calls, 1);
  EXPECT_EQ(editor.day, day);
  EXPECT_TRUE(editor.markerOwned);
  EXPECT_FALSE(std::filesystem::exists(data.PathOf(MarkerName(day))));
}

TEST_F(MainScreenTest, EnterCreatesTheMarkerOpensTheEditorAndFreesTheDayAfter) {
  EditorProbe editor;
  editor.Attach(state);
  // Moving first tells the two days apart: the marker must be named after the day on the screen,
  // 5454, and not after today.
  Press(kKeyRight);
  Press(kKeyEnter);
  EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
  ExpectEditedOnceAndFreed(editor, state.data, kPinnedDay + 1);
  // The directory started empty, so a file seen from inside the editor can only have been made by
  // this Enter.
  EXPECT_TRUE(editor.markerExisted);
  EXPECT_EQ(TextAt(25, 53, 18), "TUE  Dec. 06, 1994");  // redisplayed, the day kept
}

// Day 0 cannot be stored; a machine clock past 2065 gives a day no date text names.
TEST_F(MovedMainScreenTest, EnterOnADayThatCannotBeStoredIsRefused) {
  EditorProbe editor;
  editor.Attach(state);
  // The first date is day 0, as day 1 is 01-01-1980; the other two lie past 11-17-2065. The
  // refusal must come before anything is written, hence the check for an empty directory.
  for (const char* date : {"12-31-1979", "11-20-2065", "01-01-2070"}) {
    SCOPED_TRACE(date);
    StartOn(date);
    terminal.ClearTones();
    Press(kKeyEnter);
    EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
    EXPECT_EQ(editor.calls, 0);
    EXPECT_EQ(terminal.ToneFrequencies(), kOneBeep);
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
  }
}

constexpr const char* kEditDeniedLine =
    " 200  Edit Denied - File In Use By Another User [A]bort/[R]etry";

TEST_F(MainScreenTest, EditDeniedThenAbortRestartsOnTodayAndKeepsTheOtherCopysMarker) {
  EditorProbe editor;
  editor.Attach(state);
  // A second marker state in the same process plays the other copy. It holds the marker for 5452,
  // the day that the left key reaches from 5453.
  MarkerState otherCopy;  // editing the day, so its marker is held
  CreateMarker(state.data, otherCopy, 5452);
  Press(kKeyLeft);
  Press(kKeyEnter);
  Press('a');
  std::string lineWhenAnswered;
  // The error line must be caught while it is still on display, just before the answer arrives.
  // After the abort the screen is rebuilt and row 2 holds the calendar again.
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.key == 'a') lineWhenAnswered = terminal.Shown().Text(2, 1, 63);
  };
  EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
  EXPECT_EQ(lineWhenAnswered, kEditDeniedLine);
  EXPECT_EQ(editor.calls, 0);
  EXPECT_EQ(state.currentDay, kPinnedDay);  // rebuilt on today
  EXPECT_EQ(TextAt(25, 53, 18), kPinnedText);
  EXPECT_TRUE(std::filesystem::exists(state.data.PathOf("5452.use")));
  // A refused marker must not count as owned, or quitting later would delete the file of the copy
  // that is still editing.
  EXPECT_FALSE(state.marker.own);
}

TEST_F(MainScreenTest, EditDeniedWithXBeepsAgainAndWaits) {
  MarkerState otherCopy;
  CreateMarker(state.data, otherCopy, 5453);
  EditorProbe editor;
  editor.Attach(state);
  Press(kKeyEnter);
  Press('x');
  EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
  // One pair for the denial and one for the wrong key. The script then ends with the question
  // still open, so the line is still on row 2.
  EXPECT_EQ(terminal.ToneFrequencies(), (std::vector<int>{400, 200, 400, 200}));
  EXPECT_EQ(TextAt(2, 1, 63), kEditDeniedLine);
  EXPECT_EQ(editor.calls, 0);
}

TEST_F(MainScreenTest, EditDeniedRetryOpensTheEditorOnceTheMarkerIsGone) {
  MarkerState otherCopy;
  CreateMarker(state.data, otherCopy, 5453);
  EditorProbe editor;
  editor.Attach(state);
  Press(kKeyEnter);
  Press('r');  // still there: the screen comes back
  Press('r');  // the other copy has left meanwhile
  int retries = 0;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    // The counter goes up only for the r key, because the tests before it stop the expression
    // otherwise. The first retry still meets the marker; just before the second is handed over the
    // other copy lets go.
    if (event.kind == InputEvent::Kind::Key && event.key == 'r' && ++retries == 2) {
      DeleteOwnMarker(otherCopy);
    }
  };
  Press(kKeyF10);
  EXPECT_TRUE(RunUntilIdle(RestartMainScreen));
  ExpectEditedOnceAndFreed(editor, state.data, kPinnedDay);
}

// A copy that crashed while editing left its marker, which nobody holds any
// more: Enter takes it over and opens the day, and leaving deletes it.
TEST_F(MainScreenTest, AMarkerLeftByACopyThatIsGoneIsTakenOver) {
  // Only the file is made and no marker state holds it, unlike in the tests above. That is what
  // separates a leftover from a day in use.
  testing::TouchFile(state.data.PathOf("5453.use"));
  EditorProbe editor;
  editor.Attach(state);
  Press(kKeyEnter);
  Press(kKeyF10);
  EXPECT_TRUE(RunUntilIdle(RestartMainScreen));
  ExpectEditedOnceAndFreed(editor, state.data, kPinnedDay);
}

TEST_F(MainScreenTest, AbortInsideTheEditorDeletesItsMarkerAndRestartsOnToday) {
  state.sub.editDay = [](ProgramState& s) {
    // Passing the marker lets the abort delete it on the way out, since the editor is left by the
    // error and never returns normally. The explicit int gives Run a result type for a body that
    // only throws.
    ErrorHandler(s.console, HandlerPolicy::Main, &s.marker).Run([]() -> int {
      throw IoError(70, "vl.dat is locked");
    });
  };
  // A move of 365 days makes the edited day differ from today, so the return to today and the
  // deletion of the right marker, 5818, can both be seen.
  Press(kKeyPgDn);
  Press(kKeyEnter);
  Press('a');
  EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
  EXPECT_EQ(state.currentDay, kPinnedDay);
  EXPECT_EQ(TextAt(25, 53, 18), kPinnedText);
  EXPECT_FALSE(std::filesystem::exists(state.data.PathOf(MarkerName(kPinnedDay + 365))));
  EXPECT_FALSE(state.marker.own);
}

TEST_F(MainScreenTest, FatalErrorInsideTheEditorEndsTheRun) {
  state.sub.editDay = [](ProgramState& s) {
    ErrorHandler(s.console, HandlerPolicy::Main, &s.marker).Run([]() -> int {
      throw IoError(61, "disk full");
    });
  };
  Press(kKeyEnter);
  Press(' ');
  // RunUntilIdle catches only the end of the script, so the fatal error is caught by hand here to
  // read its line. That line is chosen by the number 61; the text thrown with it does not appear.
  try {
    RestartMainScreen(state);
    ADD_FAILURE() << "no FatalError";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.line,
              " 61  Bad File Mode - Stay on This Screen and Call Technical Support");
  }
}

TEST_F(MainScreenTest, AnUnreadableDayFileGoesToTheErrorScreen) {
  // A directory under the name of the day file exists but cannot be read as a file, which brings a
  // real read error without the fault seam.
  std::filesystem::create_directory(state.data.DayFilePath());
  Press(' ');
  try {
    RestartMainScreen(state);
    ADD_FAILURE() << "no FatalError";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.line.substr(0, 15), " 75  Bad File M");
  }
  EXPECT_EQ(TextAt(2, 1, 15), " 75  Bad File M");
}

// A vl.dat whose length is no multiple of 4,357 (a torn write, a copy cut short):
// the whole records before the damage still show, and nothing is written.
TEST_F(MainScreenTest, ADamagedDayFileShowsWhatItHolds) {
  struct Case {
    const char* name;
    std::uintmax_t keepBytes;  // of today's record; the rest is cut off
    std::string tail;          // bytes after it
  };
  const std::vector<Case> cases = {
      {"a torn tail after the day", kRecordSize, std::string(700, 'x')},
      {"the day itself torn at 3,000 bytes", 3000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The raw records are appended, so without this the second round would add to the damaged file
    // of the first.
    std::filesystem::remove(state.data.DayFilePath());
    AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "TODAY"}, {13, "TEN"}});
    std::filesystem::resize_file(state.data.DayFilePath(), c.keepBytes);
    std::ofstream(state.data.DayFilePath(), std::ios::binary | std::ios::app) << c.tail;
    const auto size = std::filesystem::file_size(state.data.DayFilePath());
    EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
    EXPECT_EQ(state.recordNumber, 1);
    EXPECT_EQ(TextAt(11, 12, 5), "TODAY");
    EXPECT_EQ(TextAt(23, 12, 3), "TEN");
    // An unchanged size shows that the damage was neither cut off nor padded while the day was
    // being shown.
    EXPECT_EQ(std::filesystem::file_size(state.data.DayFilePath()), size);
  }
}

// A failed read of vl.dat on a repaint, made by the store's fault seam.
class FailingReadTest : public MovedMainScreenTest {
 protected:
  // The armed fault lives outside the fixture, so one left over would strike a file operation of
  // the next test. The destructor clears it even when a test fails midway.
  ~FailingReadTest() override { ClearFileFaults(); }
};

TEST_F(FailingReadTest, RetryReadsTheDayAgainAndAbortRestartsOnToday) {
  struct Case {
    int err;
    int answer;
    const char* line;
    DayNumber shownDay;
    const char* firstLine;
  };
  const std::vector<Case> cases = {
      {EACCES, 'r', " 70  File Locked", kPinnedDay + 1, "TOMORROW"},
      {EIO, 'r', " 57  Device Fault", kPinnedDay + 1, "TOMORROW"},
      {EACCES, 'a', " 70  File Locked", kPinnedDay, "TODAY"},
  };
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "TODAY"}});
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay + 1, {{1, "TOMORROW"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StartOn(kPinnedToday);
    std::string lineWhenAnswered;
    terminal.beforeDelivery = [&](const InputEvent& event) {
      // Armed only as the key is delivered, so the first paint reads normally and the repaint
      // after the move fails. The fault strikes once, which lets a retry succeed and show
      // tomorrow, while an abort goes back to today.
      if (event.key == kKeyRight) FailNthFileOperation(1, c.err);
      if (event.key == c.answer) {
        lineWhenAnswered = terminal.Shown().Text(2, 1, std::string(c.line).size());
      }
    };
    Press(kKeyRight);
    Press(c.answer);
    EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
    EXPECT_EQ(lineWhenAnswered, c.line);
    EXPECT_EQ(state.currentDay, c.shownDay);
    EXPECT_EQ(TextAt(11, 12, std::string(c.firstLine).size()), c.firstLine);
    EXPECT_EQ(TextAt(2, 2, 21), " December        1994");  // row 2 put back
  }
}

// A vl.dat that fails every read (no permission, a lock that never goes): [A]bort
// must not lead straight back to the same error, or the user could never quit.
TEST_F(FailingReadTest, AbortOnADayFileThatAlwaysFailsLeavesTheMainScreenUsable) {
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "TODAY"}});
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay + 1, {{1, "TOMORROW"}});
  EditorProbe editor;
  editor.Attach(state);
  int prints = 0;
  state.sub.printDay = [&](PrintFields) { ++prints; };
  bool failing = true;
  std::vector<std::string> answeredOn;
  std::size_t tonesBeforeRight = 0;
  std::string listAfterAbort;
  // This makes the very first read fail, before any key is delivered. From then on the hook arms
  // the fault again ahead of each event, until the right key ends the failures.
  FailNthFileOperation(1, EACCES);
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.key == 'r' || event.key == 'a') answeredOn.push_back(terminal.Shown().Text(2, 1, 16));
    // The first Enter comes right after the abort, so this catches the screen at that moment:
    // today's date over an empty list. The test for an empty string keeps the second Enter from
    // overwriting it.
    if (event.key == kKeyEnter && listAfterAbort.empty()) {
      listAfterAbort = terminal.Shown().Text(11, 12, 5) + terminal.Shown().Text(25, 53, 18);
    }
    if (event.key == kKeyRight) {
      failing = false;
      tonesBeforeRight = terminal.ToneFrequencies().size();
      ClearFileFaults();
    }
    // This has to come after the branch for the right key, which turns the failures off; placed
    // before it, the flag would still be set for that key.
    if (failing) FailNthFileOperation(1, EACCES);
  };
  Press('r');        // fails again: the screen comes back
  Press('a');        // gives up: today, unread
  Press(kKeyEnter);  // refused: the day's lines are unknown
  Press(kKeyF1);     // refused likewise
  Press(kKeyRight);  // the file reads again
  Press(kKeyEnter);
  Press(kKeyF10);
  EXPECT_TRUE(RunUntilIdle(RestartMainScreen));
  EXPECT_EQ(answeredOn, (std::vector<std::string>{" 70  File Locked", " 70  File Locked"}));
  EXPECT_EQ(listAfterAbort, std::string("     ") + kPinnedText);
  EXPECT_EQ(tonesBeforeRight, 8u);  // two error screens, then the refusals of Enter and F1
  EXPECT_EQ(prints, 0);
  EXPECT_EQ(editor.calls, 1);
  EXPECT_EQ(editor.day, kPinnedDay + 1);
  EXPECT_FALSE(std::filesystem::exists(state.data.PathOf(MarkerName(kPinnedDay))));
}

TEST_F(FailingReadTest, AbortWhileQuittingWithAMarkerThatCannotBeDeletedStillQuits) {
  // Day 5000 is not the day on display, so quitting has to go by the marker that is held.
  CreateMarker(state.data, state.marker, 5000);
  terminal.beforeDelivery = [&](const InputEvent& event) {
    // Armed for both keys: F10 fails to delete the marker and brings up the error screen, then the
    // abort fails at it as well. Quitting must go through all the same.
    if (event.key == kKeyF10 || event.key == 'a') FailNthFileOperation(1, EACCES);
  };
  Press(kKeyF10);
  Press('a');
  EXPECT_TRUE(RunUntilIdle(RestartMainScreen));
  EXPECT_TRUE(state.marker.own);  // still owed: the program's end tries once more
}

TEST_F(FailingReadTest, AFileClassErrorEndsTheProgramAfterAKey) {
  // The fault can be armed before the record is written, because the raw writer goes round the
  // store and does not use it up. The first read by the main screen then meets it.
  FailNthFileOperation(1, ENOSPC);
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "TODAY"}});
  Press('x');
  EXPECT_THROW(RestartMainScreen(state), FatalError);
  EXPECT_EQ(TextAt(2, 1, 18), " 61  Bad File Mode");
}

TEST_F(MovedMainScreenTest, HandOversAndWhereTheyComeBack) {
  std::vector<std::string> called;
  state.sub.printDay = [&](PrintFields) { called.push_back("print"); };
  state.sub.search = [&](SearchFields s) {
    called.push_back("search");
    // The fields are passed by value, yet this assignment reaches the program's current day, which
    // is how the search hands back the day it found.
    s.currentDay = ParseDate("07-04-1996");
  };
  state.sub.deleteDays = [&](DeletionFields) { called.push_back("delete"); };
  state.sub.calculator = [&](CalculatorFields s, int top, int left, int fg, int bg) {
    called.push_back("calc " + std::to_string(top) + " " + std::to_string(left) + " " +
                     std::to_string(fg) + " " + std::to_string(bg));
    // A stray character left on the list shows whether the whole screen is painted again after the
    // calculator; the check for a blank at this cell would find it.
    s.console.screen.At(11, 12).ch = '#';
  };
  struct Case {
    int key;
    const char* call;
    const char* shown;
  };
  // Starting on 01-02-1995 keeps the three outcomes apart: printing and deleting come back on
  // today, the search on the day it found, and the calculator on the day it was called from.
  const std::vector<Case> cases = {
      {kKeyF1, "print", kPinnedText},
      {kKeyF2, "search", "THU  Jul. 04, 1996"},
      {kKeyF3, "calc 5 30 15 4", "MON  Jan. 02, 1995"},
      {kKeyF4, "delete", kPinnedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    called.clear();
    StartOn("01-02-1995");
    Press(c.key);
    EXPECT_FALSE(RunUntilIdle(RedisplayMainScreen));
    EXPECT_EQ(called, std::vector<std::string>{c.call});
    EXPECT_EQ(TextAt(25, 53, 18), c.shown);
    EXPECT_EQ(CharAt(11, 12), ' ');
  }
}

TEST_F(MainScreenTest, QuitKeysDeleteTheOwnMarkerAndClearTheScreen) {
  struct Case {
    const char* name;
    std::function<void()> script;
  };
  const std::vector<Case> cases = {
      {"F10", [&] { Press(kKeyF10); }},
      {"Esc", [&] { Press(kKeyEsc); }},
      {"right click on F10/Quit", [&] { ClickAt(8, 72, kButtonRight); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew in each round because the quit before it deleted the file. Its number differs from
    // the day shown, so a name built from the current day would miss it.
    CreateMarker(state.data, state.marker, 5000);
    c.script();
    EXPECT_TRUE(RunUntilIdle(RestartMainScreen));
    EXPECT_FALSE(std::filesystem::exists(state.data.PathOf("5000.use")));
    EXPECT_EQ(terminal.Shown().Text(25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(terminal.Shown().At(25, 1).attr, 0x07);
  }
}

TEST_F(MainScreenTest, MonochromePaintsBrightWhiteOnBlack) {
  // Set before the start, as the colours are picked while painting: labels and frame turn 0x0F,
  // but the date texts stay 0x0E.
  state.displayMode = 1;
  EXPECT_FALSE(RunUntilIdle(RestartMainScreen));
  EXPECT_EQ(AttrAt(1, 1), 0x0F);
  EXPECT_EQ(AttrAt(4, 26), 0x0F);
  EXPECT_EQ(AttrAt(25, 15), 0x0E);  // the date texts keep their own colour
}

}  // namespace
}  // namespace veltrano
