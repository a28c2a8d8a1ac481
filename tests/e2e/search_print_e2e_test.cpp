// The real veltrano in a pseudo-terminal, today pinned to 12-05-1994: F2, a
// word typed in small letters, Enter on the match, and the main screen shows
// that day; then F1, F, and the report file given by --printer holds the day.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

constexpr int kRecordBytes = 4357;
constexpr int kSlotBytes = 67;

// One record of vl.dat as the file holds it: the day word, then 65 slots.
std::string RawRecord(int day, int slot, const std::string& text) {
  std::string bytes(kRecordBytes, ' ');
  bytes[0] = static_cast<char>(day & 0xFF);
  bytes[1] = static_cast<char>((day >> 8) & 0xFF);
  bytes.replace(2 + kSlotBytes * (slot - 1), text.size(), text);
  return bytes;
}

std::string FileBytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SearchPrintE2eTest, FindADayThenPrintIt) {
  testing::ScratchDirectory scratch("veltrano-e2e");
  const std::filesystem::path& directory = scratch.path();
  {
    std::ofstream out(directory / "vl.dat", std::ios::binary);
    out << RawRecord(5480, 4, "NEW YEAR BRUNCH") << RawRecord(5473, 1, "XMAS DINNER AT MOM'S");
  }
  const std::filesystem::path report = directory / "report.txt";
  LaunchOptions options = VeltranoOnPinnedToday(directory);
  options.argv.push_back("--printer=" + report.string());
  TerminalSession session(options);
  PassTitleToToday(session);

  session.Press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(2)));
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

  session.Press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)));
  ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
  session.Type("F");
  ASSERT_TRUE(session.Expect(
      [&] {
        return session.Text(25, 53, 70) == kPinnedTodayText &&
               !session.ScreenContains("[F]ull");
      },
      "the main screen on today after printing"));
  const std::string printed = FileBytes(report);
  EXPECT_EQ(printed.rfind("Appointment Schedule for SUN  Dec. 25, 1994\r\n\r\n", 0), 0u);
  EXPECT_NE(printed.find("\r\n07:00 am XMAS DINNER AT MOM'S" + std::string(47, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_NE(printed.find("\r\n11:00 pm " + std::string(kSlotBytes, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - 20), "\r\nEnd of Report\r\n\f\r\n");

  session.Press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(directory / "srch.tmp"));
}

}  // namespace
}  // namespace veltrano::e2e
