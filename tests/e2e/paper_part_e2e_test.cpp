// veltrano copied into a prefix of the test's own finds its PDF part there,
// relative to itself: a part there that others may write is refused, with the
// reason on the fault screen, and once it is put right [R]etry prints the PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/support/shell_quoted.h"

namespace veltrano::e2e {
namespace {

using PaperPartE2eTest = PinnedTodayE2eTest;
using std::filesystem::perms;

TEST_F(PaperPartE2eTest, APartOthersMayWriteIsRefusedOnTheFaultScreenAndRetriedOncePutRight) {
  WriteFileBytes(DayFile(), RecordBytes(MakeRecord(5453, "DENTIST AT NINE")));
  const std::filesystem::path prefix = directory_ / "prefix";
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "lib/veltrano/modules");
  const std::filesystem::path program = prefix / "bin/veltrano";
  const std::filesystem::path part = prefix / "lib/veltrano/modules/veltrano-paper.so";
  std::filesystem::copy_file(VELTRANO_BINARY, program);
  std::filesystem::copy_file(VELTRANO_PAPER_MODULE, part);
  std::filesystem::permissions(part, perms::owner_read | perms::owner_write | perms::group_read | perms::others_all);

  const std::filesystem::path printout = directory_ / "printout.pdf";
  LaunchOptions options = Options({"--printer=|cat > " + ShellQuoted(printout.string()), "--print-format=pdf"});
  std::replace(options.argv.begin(), options.argv.end(), std::string(VELTRANO_BINARY), program.string());
  TerminalSession session(options);
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  session.Press(FunctionKey(1));
  ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
  session.Type("F");
  ASSERT_TRUE(session.ExpectText("Device Fault - Check Printer  [A]bort/[R]etry"));
  ASSERT_TRUE(session.Expect(
      [&] { return session.Text(3).find("veltrano-paper.so: not loaded: writable by other users") != std::string::npos; },
      "the reason on row 3"))
      << session.Text(3);
  EXPECT_FALSE(std::filesystem::exists(printout) && std::filesystem::file_size(printout) > 0) << "no PDF sent";

  std::filesystem::permissions(part, perms::others_write | perms::others_exec, std::filesystem::perm_options::remove);
  session.Type("r");
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("Fault"); }, "printed on [R]etry"));
  EXPECT_EQ(QuitWithF10(session), 0);
  EXPECT_EQ(ReadFileBytes(printout).rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace veltrano::e2e
