// The real veltrano in a pseudo-terminal, today pinned to 12-05-1994: F2, a
// word typed in small letters, Enter on the match, and the main screen shows
// that day; then F1, F, and the report file given by --printer holds the day.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

using SearchPrintE2eTest = PinnedTodayE2eTest;

TEST_F(SearchPrintE2eTest, FindADayThenPrintIt) {
  testing::WriteFileBytes(DayFile(), RecordBytes(MakeRecord(5480, "NEW YEAR BRUNCH", 4)) +
                                         RecordBytes(MakeRecord(5473, "XMAS DINNER AT MOM'S")));
  const std::filesystem::path report = directory_ / "report.txt";
  TerminalSession session(Options({"--printer=" + report.string()}));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));

  session.Press(FunctionKey(2));
  ASSERT_TRUE(session.ExpectText("Search for:"));
  session.Type("dinner");
  ASSERT_TRUE(session.ExpectText("DINNER"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.ExpectText("12-25-1994 XMAS DINNER AT MOM'S"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect(
      [&] {
        return session.Text(25, 53, 70) == "SUN  Dec. 25, 1994" &&
               !session.ScreenContains("Search for:");
      },
      "the main screen on the found day"));
  EXPECT_EQ(session.Text(11, 12, 31), "XMAS DINNER AT MOM'S");

  session.Press(FunctionKey(1));
  ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
  session.Type("F");
  ASSERT_TRUE(session.Expect(
      [&] {
        return session.Text(25, 53, 70) == kPinnedTodayText &&
               !session.ScreenContains("[F]ull");
      },
      "the main screen on today after printing"));
  const std::string printed = ReadFileBytes(report);
  EXPECT_EQ(printed.rfind("Appointment Schedule for SUN  Dec. 25, 1994\r\n\r\n", 0), 0u);
  EXPECT_NE(printed.find("\r\n07:00 am XMAS DINNER AT MOM'S" + std::string(47, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_NE(printed.find("\r\n11:00 pm " + std::string(kSlotWidth, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - 20), "\r\nEnd of Report\r\n\f\r\n");

  EXPECT_EQ(QuitWithF10(session), 0);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "srch.tmp"));
}

}  // namespace
}  // namespace veltrano::e2e
