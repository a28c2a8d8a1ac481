// What a spooler queue receives, end to end through a real CUPS daemon of the
// test's own whose queue's device is a socket of the test's own (a network
// printer that keeps each job): a report printed from veltrano through
// '|lp -d QUEUE' arrives as a PDF that reads back as the report, accents and
// box drawing included; with --print-format=text as UTF-8; a queue-less
// lp's complaint stands on the fault screen; velcal's planner arrives as a
// PDF too. Skipped, with the reason, only where cupsd cannot start at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "printing/job_formats.h"
#include "printing/schedule_report.h"
#include "tests/e2e/cups_daemon.h"
#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/job_catcher.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/pdf_reading.h"

namespace veltrano::e2e {
namespace {

constexpr const char* kQueue = "office";
// CP437: 0x82 é, 0x9C £, 0xAB ½, 0xC9 ╔, 0xCD ═, 0xBB ╗.
const std::string kFirstSlot = "CAF\x82 \x9C" "5\xAB \xC9\xCD\xBB";

class SpoolerFormatsE2eTest : public PinnedTodayE2eTest {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = cups_.Start()) GTEST_SKIP() << "no print spooler here: " << *why;
    ASSERT_NE(printer_.port(), 0);
    WriteFileBytes(DayFile(), RecordBytes(MakeRecord(5453, kFirstSlot)));
  }

  LaunchOptions Printing(const std::vector<std::string>& arguments) {
    LaunchOptions options = Options(arguments);
    options.environment.emplace_back("CUPS_SERVER", cups_.Server());
    options.environment.emplace_back("PAPERSIZE", "a4");
    return options;
  }

  // The report the pinned day prints, as the code page's bytes.
  static std::string Report() {
    return ScheduleReport(MakeRecord(5453, kFirstSlot), kPinnedTodayText, ReportKind::FullSchedule);
  }

  void PrintFullSchedule(TerminalSession& session) {
    session.Press(FunctionKey(1));
    ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
    session.Type("F");
  }

  CupsDaemon cups_;
  JobCatcher printer_;
};

// The report's lines as the printout shows them: UTF-8, trailing blanks cut.
std::vector<std::string> PrintedLines(const std::string& report) {
  std::vector<std::string> lines = JobPages(report).front();
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

TEST_F(SpoolerFormatsE2eTest, AReportReachesTheQueueAsAPdfOfItsLines) {
  cups_.AddSocketQueue(kQueue, printer_.port());
  TerminalSession session(Printing({std::string("--printer=|lp -d ") + kQueue}));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  ASSERT_NO_FATAL_FAILURE(PrintFullSchedule(session));
  const std::vector<std::string> jobs = printer_.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u) << cups_.ErrorLog();
  ASSERT_EQ(jobs[0].rfind("%PDF-", 0), 0u) << jobs[0].substr(0, 200);
  const testing::PdfReading pdf(jobs[0]);
  EXPECT_EQ(pdf.Pages(), 1);
  EXPECT_EQ(pdf.PageLines(1), PrintedLines(Report()));
  EXPECT_EQ(QuitWithF10(session), 0);
}

TEST_F(SpoolerFormatsE2eTest, TextFormatReachesTheQueueAsUtf8) {
  cups_.AddSocketQueue(kQueue, printer_.port());
  TerminalSession session(Printing({std::string("--printer=|lp -d ") + kQueue, "--print-format=text"}));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  ASSERT_NO_FATAL_FAILURE(PrintFullSchedule(session));
  const std::vector<std::string> jobs = printer_.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u) << cups_.ErrorLog();
  EXPECT_EQ(jobs[0], JobAsText(Report()));
  EXPECT_NE(jobs[0].find("CAF\u00E9 \u00A35\u00BD \u2554\u2550\u2557"), std::string::npos);
  EXPECT_EQ(QuitWithF10(session), 0);
}

// No queue at all: lp's own words on the screen while the fault waits for
// its key, gone with the key, and said again at the end.
TEST_F(SpoolerFormatsE2eTest, AQueuelessSpoolersComplaintIsOnTheFaultScreen) {
  TerminalSession session(Printing({"--printer=|lp"}));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  ASSERT_NO_FATAL_FAILURE(PrintFullSchedule(session));
  ASSERT_TRUE(session.Expect([&] { return session.ScreenContains("Device Fault - Check Printer"); }, "the fault"));
  ASSERT_TRUE(session.Expect([&] { return session.Text(3, 1, 36) == "lp: Error - No default destination. "; },
                             "lp's complaint on row 3"));
  session.Type("a");
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("No default destination"); }, "the note gone"));
  EXPECT_EQ(QuitWithF10(session), 0);
  EXPECT_TRUE(session.ScreenContains("the command exited with status 1 (lp: Error")) << "said again at the end";
}

// velcal's planner goes where veltrano prints: through lp to the queue, as a PDF.
TEST_F(SpoolerFormatsE2eTest, APlannerFromVelcalReachesTheQueueAsAPdf) {
  cups_.AddSocketQueue(kQueue, printer_.port());
  const CommandResult printed = cups_.Client("VELTRANO_PRINTER=" + ShellQuoted(std::string("|lp -d ") + kQueue) + " " +
                                             ShellQuoted(VELCAL_BINARY) + " --data " +
                                             ShellQuoted(directory_.string()) + " print --week 1994-12-05 2>&1");
  ASSERT_EQ(printed.status, 0) << printed.output;
  const std::vector<std::string> jobs = printer_.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u) << cups_.ErrorLog();
  const testing::PdfReading pdf(jobs[0]);
  EXPECT_EQ(pdf.Pages(), 1);
  bool heading = false;
  for (const testing::WordBox& word : pdf.Words(1)) heading = heading || word.word == "49";
  EXPECT_TRUE(heading) << "the week's number, 49, in the heading";
}

}  // namespace
}  // namespace veltrano::e2e
