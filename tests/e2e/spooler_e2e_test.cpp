// Printing through a real print spooler, end to end: a CUPS daemon of the
// test's own with a queue whose device is a file, veltrano (today pinned to
// 12-05-1994) printing with --printer='|lp -d QUEUE -o raw' --print-format=raw
// (the code page's bytes, not the PDF a spooler command gets). F1, F: the queue's
// file holds the report byte for byte; the calculator's tape likewise, as one
// job while the tape is on; a command that fails is the device fault, and
// [R]etry once it is mended prints the report once. Skipped, with the reason,
// only where cupsd cannot start at all.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "store/day_record.h"
#include "store/slot_times.h"
#include "tests/e2e/cups_daemon.h"
#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

constexpr const char* kQueue = "office";
const std::string kFaultLine = " 25  Device Fault - Check Printer  [A]bort/[R]etry";

// The full schedule of the pinned day holding `first` in its first slot.
std::string FullSchedule(const std::string& first) {
  std::string report = "Appointment Schedule for " + std::string(kPinnedTodayText) + "\r\n\r\n" +
                       "Time   Person/Place/Description\r\n";
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    std::string slot = k == 1 ? first : "";
    slot.resize(kSlotWidth, ' ');
    report += SlotTimeLabel(k) + " " + slot + "\r\n";
  }
  return report + "\r\nEnd of Report\r\n\f\r\n";
}

class SpoolerE2eTest : public PinnedTodayE2eTest {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = cups_.Start()) GTEST_SKIP() << "no print spooler here: " << *why;
    queueFile_ = cups_.AddFileQueue(kQueue);
    WriteFileBytes(DayFile(), RecordBytes(MakeRecord(5453, "DENTIST AT NINE")));
  }

  LaunchOptions Printing(const std::string& command) {
    LaunchOptions options = Options({"--printer=" + command, "--print-format=raw"});
    options.environment.emplace_back("CUPS_SERVER", cups_.Server());
    return options;
  }

  // The queue's file once the spooler has written `expected` there (jobs
  // finish a moment after lp returns).
  ::testing::AssertionResult QueueFileHolds(const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string held;
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(queueFile_)) held = ReadFileBytes(queueFile_);
      if (held == expected) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "the queue's file holds " << held.size() << " bytes:\n"
                                         << held << "\nthe spooler's log:\n" << cups_.ErrorLog();
  }

  void PrintFullSchedule(TerminalSession& session) {
    session.Press(FunctionKey(1));
    ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
    session.Type("F");
  }

  CupsDaemon cups_;
  std::filesystem::path queueFile_;
};

std::string LpCommand() { return std::string("|lp -d ") + kQueue + " -o raw"; }

TEST_F(SpoolerE2eTest, TheReportReachesTheQueueByteForByte) {
  TerminalSession session(Printing(LpCommand()));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  ASSERT_NO_FATAL_FAILURE(PrintFullSchedule(session));
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("[F]ull"); }, "the main screen again"));
  EXPECT_TRUE(QueueFileHolds(FullSchedule("DENTIST AT NINE")));
  EXPECT_FALSE(session.ScreenContains("request id")) << "lp's chatter kept off the screen";
  EXPECT_EQ(QuitWithF10(session), 0);
  EXPECT_EQ(cups_.CompletedJobs(kQueue), 1);
}

TEST_F(SpoolerE2eTest, TheTapeIsOneJobWhileItIsOn) {
  TerminalSession session(Printing(LpCommand()));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  session.Press(FunctionKey(3));
  ASSERT_TRUE(session.ExpectText("F7 for Printer"));
  session.Press(FunctionKey(7));
  ASSERT_TRUE(session.ExpectText("\u2561 Print \u255E"));
  session.Type("12.5+7.5");
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.ExpectText("(A)nother / (Q)uit"));
  session.Type("q");  // the tape's job ends with the calculator
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("Calculator"); }, "the calculator closed"));
  const std::string tape = std::string(19, ' ') + "12.50\r\n" + std::string(19, ' ') + "12.50 *\r\n" +
                           std::string(8, ' ') + "+" + std::string(11, ' ') + "7.50\r\n" + std::string(8, ' ') +
                           "= " + std::string(9, ' ') + "20.00 *\r\n";
  EXPECT_TRUE(QueueFileHolds(tape));
  EXPECT_EQ(QuitWithF10(session), 0);
  EXPECT_EQ(cups_.CompletedJobs(kQueue), 1);
}

TEST_F(SpoolerE2eTest, AFailingCommandIsADeviceFaultAndRetryPrintsOnce) {
  const std::filesystem::path mended = directory_ / "mended";
  TerminalSession session(Printing("|test -e " + ShellQuoted(mended.string()) + " && lp -d " + kQueue + " -o raw"));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  ASSERT_NO_FATAL_FAILURE(PrintFullSchedule(session));
  ASSERT_TRUE(session.Expect([&] { return session.Text(2, 1, static_cast<int>(kFaultLine.size())) == kFaultLine; },
                             "the device fault"));
  WriteFileBytes(mended, "");
  session.Type("r");
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("Device Fault"); }, "the fault mended"));
  EXPECT_TRUE(QueueFileHolds(FullSchedule("DENTIST AT NINE")));
  EXPECT_EQ(QuitWithF10(session), 0);
  EXPECT_EQ(cups_.CompletedJobs(kQueue), 1);
  EXPECT_TRUE(session.ScreenContains("the command exited with status 1")) << "the fault's cause, said at the end";
}

}  // namespace
}  // namespace veltrano::e2e
