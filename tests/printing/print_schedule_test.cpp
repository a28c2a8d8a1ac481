// Printing a day on the scripted backend, today pinned to 12-05-1994, the
// printer a file in the test's directory: the choice keys and click cells,
// Esc, the beep for anything else, a day without a record, a stale record
// number, the device-fault screen with [R]etry and [A]bort, F1 on the main
// screen and F1 in the day editor (what was just saved is printed).
#include "printing/print_schedule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "errors/error_screens.h"
#include "mainscreen/main_screen.h"
#include "printing/schedule_report.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/file_size_limit.h"

namespace veltrano {
namespace {

using testing::AppendRawRecord;
using testing::ReadFileBytes;
using testing::kPinnedDay;
using testing::kPinnedText;

const std::vector<int> kErrorBeep = {400, 200};

class PrintScheduleTest : public testing::EditorTest {
 protected:
  PrintScheduleTest() {
    state.printerPath = (directory.path() / "report.txt").string();
    state.currentDay = kPinnedDay;
    state.apptText = kPinnedText;
    AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "DR MILLER"}, {3, "  STAFF LUNCH"}});
    state.recordNumber = 1;
    day = DayRecord::Blank();
    day.SetDay(kPinnedDay);
    day.At(1).Assign("DR MILLER");
    day.At(3).Assign("  STAFF LUNCH");
  }

  void Press(int key) { terminal.Pause(1).Key(key); }
  void ClickAt(int row, int col, int button = kButtonLeft) {
    terminal.Pause(1).Click(row, col, button);
  }

  // Runs printing to its end (a wait with the script used up would throw).
  void Print() { ASSERT_NO_THROW(PrintSchedule(PrintFieldsOf(state))); }
  std::string Printed() const { return ReadFileBytes(state.printerPath); }
  std::string Report(const DayRecord& record, ReportKind kind) const {
    return ScheduleReport(record, kPinnedText, kind);
  }

  DayRecord day;
};

TEST_F(PrintScheduleTest, KeysAndClicksChooseTheReport) {
  struct Case {
    int key;  // 0: a click of `button` at row, col
    int row, col, button;
    ReportKind kind;
  };
  const Case cases[] = {
      {'F', 0, 0, 0, ReportKind::FullSchedule},
      {'f', 0, 0, 0, ReportKind::FullSchedule},
      {'A', 0, 0, 0, ReportKind::AppointmentsOnly},
      {'a', 0, 0, 0, ReportKind::AppointmentsOnly},
      {0, 14, 32, kButtonLeft, ReportKind::FullSchedule},
      {0, 15, 32, kButtonRight, ReportKind::AppointmentsOnly},
      {0, 15, 32, kButtonMiddle, ReportKind::AppointmentsOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key != 0 ? std::string(1, static_cast<char>(c.key))
                            : "click " + std::to_string(c.row) + "," + std::to_string(c.col));
    std::filesystem::remove(state.printerPath);
    if (c.key != 0) {
      Press(c.key);
    } else {
      ClickAt(c.row, c.col, c.button);
    }
    Print();
    EXPECT_EQ(Printed(), Report(day, c.kind));
  }
}

TEST_F(PrintScheduleTest, TheBoxShowsItsTwoChoices) {
  EXPECT_THROW(PrintSchedule(PrintFieldsOf(state)), ScriptExhausted);
  EXPECT_EQ(TextAt(14, 31, 15), "[F]ull Schedule");
  EXPECT_EQ(TextAt(15, 31, 19), "[A]ppointments Only");
}

TEST_F(PrintScheduleTest, EscPrintsNothing) {
  Press(kKeyEsc);
  Print();
  EXPECT_FALSE(std::filesystem::exists(state.printerPath));
  EXPECT_TRUE(terminal.ToneFrequencies().empty());
}

// A click beside a letter, or another key, beeps and asks again.
TEST_F(PrintScheduleTest, AnythingElseBeepsAndAsksAgain) {
  ClickAt(14, 31);  // the "[" of "[F]ull"
  Press('x');
  ClickAt(15, 33);
  Press('F');
  Print();
  const std::vector<int> threeBeeps = {400, 200, 400, 200, 400, 200};
  EXPECT_EQ(terminal.ToneFrequencies(), threeBeeps);
  EXPECT_EQ(Printed(), Report(day, ReportKind::FullSchedule));
}

// No record: the day prints blank and nothing is read (a vl.dat that cannot
// be read at all would otherwise end the program).
TEST_F(PrintScheduleTest, ADayWithoutARecordPrintsBlankAndReadsNothing) {
  std::filesystem::remove(state.data.DayFilePath());
  std::filesystem::create_directory(state.data.DayFilePath());
  state.recordNumber = 0;
  Press('a');
  Print();
  EXPECT_EQ(Printed(), Report(DayRecord::Blank(), ReportKind::AppointmentsOnly));
}

// Another copy's deletion moved the day to another record since it was read.
TEST_F(PrintScheduleTest, AStaleRecordNumberFindsTheDayAgain) {
  std::filesystem::remove(state.data.DayFilePath());
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay + 1, {{1, "ANOTHER DAY"}});
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay, {{1, "DR MILLER"}, {3, "  STAFF LUNCH"}});
  for (const int number : {1, 7}) {
    SCOPED_TRACE(number);
    std::filesystem::remove(state.printerPath);
    state.recordNumber = number;
    Press('a');
    Print();
    EXPECT_EQ(Printed(), Report(day, ReportKind::AppointmentsOnly));
  }
}

TEST_F(PrintScheduleTest, AMissingDestinationIsADeviceFaultThatRetryMends) {
  const std::filesystem::path folder = directory.path() / "spool";
  state.printerPath = (folder / "report.txt").string();
  const std::string line = " 25  Device Fault - Check Printer  [A]bort/[R]etry";
  std::string shown;
  BeforeKey('r', [&] {
    shown = terminal.Shown().Text(2, 1, static_cast<int>(line.size()));
    std::filesystem::create_directory(folder);
  });
  Press('F');
  Press('r');
  Print();
  EXPECT_EQ(shown, line);
  EXPECT_EQ(Printed(), Report(day, ReportKind::FullSchedule));  // once, whole
}

// A printer that takes 4 KB of the report and then fails: [R]etry once it
// takes bytes again prints the rest, so the report is there once, byte for byte.
TEST_F(PrintScheduleTest, ARetryGoesOnFromTheFirstByteNotTaken) {
  const std::string earlier = "AN EARLIER REPORT\r\n";
  testing::WriteFileBytes(state.printerPath, earlier);
  testing::FileSizeLimit limit(4096);
  int faults = 0;
  BeforeKey('r', [&] {
    ++faults;
    EXPECT_EQ(ReadFileBytes(state.printerPath).size(), 4096u) << "the device took 4 KB";
    limit.Lift();
  });
  Press('F');
  Press('r');
  Print();
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(Printed(), earlier + Report(day, ReportKind::FullSchedule));
}

TEST_F(PrintScheduleTest, AbortOnADeviceFaultGoesBackToTheMainScreen) {
  state.printerPath = (directory.path() / "missing" / "report.txt").string();
  Press('F');
  Press('a');
  try {
    PrintSchedule(PrintFieldsOf(state));
    ADD_FAILURE() << "no abort";
  } catch (const AbortRequested& abort) {
    EXPECT_EQ(abort.policy, HandlerPolicy::Main);
  }
}

// F1 on the main screen prints the day on screen, then shows today again.
TEST_F(PrintScheduleTest, F1OnTheMainScreenPrintsTheDayShown) {
  std::filesystem::remove(state.data.DayFilePath());
  AppendRawRecord(state.data.DayFilePath(), kPinnedDay + 1, {{2, "TUESDAY LINE"}});
  state.sub.printDay = PrintSchedule;
  Press(kKeyRight);
  Press(kKeyF1);
  Press('a');
  EXPECT_THROW(RedisplayMainScreen(state), ScriptExhausted);
  DayRecord tuesday = DayRecord::Blank();
  tuesday.At(2).Assign("TUESDAY LINE");
  EXPECT_EQ(Printed(), ScheduleReport(tuesday, "TUE  Dec. 06, 1994", ReportKind::AppointmentsOnly));
  EXPECT_EQ(state.currentDay, kPinnedDay);
  EXPECT_EQ(TextAt(25, 53, 18), kPinnedText);
}

// F1 in the editor saves first: the line typed a moment before is printed.
TEST_F(PrintScheduleTest, F1InTheEditorPrintsWhatWasJustSaved) {
  state.sub.printDay = PrintSchedule;
  terminal.Key(kKeyDown).Type("new line").Key(kKeyF1);
  Press('a');
  Press(kKeyEsc);
  EditDay(kPinnedDay);
  DayRecord saved = day;
  saved.At(2).Assign("NEW LINE");
  EXPECT_EQ(Printed(), ScheduleReport(saved, kPinnedText, ReportKind::AppointmentsOnly));
  EXPECT_EQ(StoredSlot(kPinnedDay, 2), testing::SlotOf("NEW LINE"));
}

}  // namespace
}  // namespace veltrano
