// The real veltrano in a pseudo-terminal, today pinned to 12-05-1994 with
// faketime: the help, the title, the main screen's glyphs and colours, a move,
// Ctrl-C as a key, a click on "F10/Quit", SIGTERM and SIGHUP while a day is
// open, a window too small, and a vl.dat that cannot be read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

constexpr const char* kToday = kPinnedTodayText;

class MainScreenE2eTest : public PinnedTodayE2eTest {
 protected:
  // Opens the day on screen in the editor, then ends the program with `signal`:
  // the day's marker must be gone afterwards.
  void EndWhileEditing(TerminalSession& session, const std::string& marker, int signal) {
    ASSERT_NO_FATAL_FAILURE(OpenInEditor(session));
    ASSERT_TRUE(std::filesystem::exists(directory_ / marker));
    session.SendSignal(signal);
    ASSERT_TRUE(session.WaitForExit().has_value());
    EXPECT_FALSE(std::filesystem::exists(directory_ / marker));
  }

  bool DirectoryIsEmpty() const { return std::filesystem::is_empty(directory_); }
};

TEST_F(MainScreenE2eTest, HelpPrintsThreeLinesAndTouchesNothing) {
  for (const char* argument : {"/?", "?", "/B?"}) {
    SCOPED_TRACE(argument);
    TerminalSession session(Options({argument}));
    ASSERT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(session.Text(1, 1, 28), "Valid command line options: ");
    EXPECT_EQ(session.Text(2, 1, 33), "  /B - Force monochrome display. ");
    EXPECT_EQ(session.Text(3, 1, 24), "  /C - Force color mode ");
    EXPECT_EQ(session.Text(4, 1, 20), std::string(20, ' '));
    EXPECT_FALSE(session.ScreenContains("V E L T R A N O"));
    EXPECT_TRUE(DirectoryIsEmpty());
  }
}

TEST_F(MainScreenE2eTest, StartMoveAndQuitByClick) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  EXPECT_EQ(session.Text(25, 15, 32), kToday);
  EXPECT_EQ(session.Text(25, 53, 70), kToday);

  // The frame's glyphs and the legend's colours.
  EXPECT_EQ(session.Cell(1, 1).text, "╔");
  EXPECT_EQ(session.Cell(1, 24).text, "╦");
  EXPECT_EQ(session.Cell(3, 24).text, "╠");
  EXPECT_EQ(session.Cell(10, 24).text, "╩");
  EXPECT_EQ(session.Cell(24, 80).text, "╝");
  EXPECT_EQ(session.Cell(4, 47).text, "←");
  EXPECT_EQ(session.Cell(4, 48).text, "→");
  EXPECT_EQ(session.Text(8, 69, 76), "F10/Quit");
  const CellInfo frame = session.Cell(1, 1);
  EXPECT_EQ(frame.fg, kAnsiBrightWhite);
  EXPECT_EQ(frame.bg, kAnsiBlue);
  const CellInfo date = session.Cell(25, 15);
  EXPECT_EQ(date.fg, kAnsiBrightYellow);
  EXPECT_EQ(session.Text(2, 2, 22), " December        1994");

  session.Press(VTERM_KEY_RIGHT);
  ASSERT_TRUE(session.ExpectText("TUE  Dec. 06, 1994"));
  EXPECT_EQ(session.Text(25, 15, 32), kToday);

  ASSERT_TRUE(session.Expect([&] { return session.MouseMode() != VTERM_PROP_MOUSE_NONE; },
                             "mouse reports switched on"));
  // A quick click: press and release reach the program together.
  session.MouseMove(8, 72);
  session.MouseButton(1, true);
  session.MouseButton(1, false);
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_FALSE(session.AltScreen());  // the terminal is back as it was
  EXPECT_TRUE(DirectoryIsEmpty());    // no vl.dat, no marker
}

TEST_F(MainScreenE2eTest, CtrlCIsAKeyAndSigtermReleasesTheMarker) {
  TerminalSession session(Options({"/B"}));
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  EXPECT_EQ(session.Cell(1, 1).bg, 0);  // monochrome: the frame on black
  session.SendBytes("\x03");
  // A key that arrives while the refusal beep sounds is thrown away with the
  // type-ahead, so press until the screen answers.
  const std::string yesterday = "SUN  Dec. 04, 1994";
  ASSERT_TRUE(PressUntil(session, VTERM_KEY_LEFT, [&] { return AppointmentDate(session) == yesterday; },
                         "a move"));
  EndWhileEditing(session, "5452.use", SIGTERM);
}

// Many windows open at 80 x 24: the program says what it needs, and the title
// and main screen follow once the window is large enough.
TEST_F(MainScreenE2eTest, ATooSmallWindowSaysWhatItNeedsUntilResized) {
  LaunchOptions options = Options();
  options.rows = 24;
  TerminalSession session(options);
  ASSERT_TRUE(session.ExpectText("80 x 25"));
  EXPECT_FALSE(session.ScreenContains("V E L T R A N O"));
  session.Resize(25, 80);
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  EXPECT_EQ(session.Cell(1, 1).text, "╔");
}

// Whether every user may pass through each directory above `path` and into it.
bool EveryoneCanEnter(const std::filesystem::path& path) {
  for (std::filesystem::path at = std::filesystem::absolute(path); ; at = at.parent_path()) {
    const auto perms = std::filesystem::status(at).permissions();
    if ((perms & std::filesystem::perms::others_exec) == std::filesystem::perms::none) return false;
    if (at == at.root_path()) return true;
  }
}

// A real vl.dat without read permission: the "File Locked" screen, [A]bort, and
// the main screen still answers F10. Root reads any file, so under root the
// program runs as nobody, from a copy that nobody can reach: the build
// directory may lie under one that others cannot enter. Any day will do, so
// the clock is not pinned (that would need to pass through the change of user).
TEST_F(MainScreenE2eTest, AnUnreadableDayFileStillLetsTheUserQuit) {
  constexpr int kNobody = 65534;
  using std::filesystem::perms;
  const std::filesystem::path dayFile = DayFile();
  testing::WriteFileBytes(dayFile, std::string(kRecordSize, ' '));
  std::filesystem::permissions(dayFile, perms::none);
  std::filesystem::permissions(directory_, perms::all);
  LaunchOptions options = VeltranoIn(directory_);
  testing::ScratchDirectory programDirectory{"veltrano-program"};
  if (geteuid() == 0) {
    if (!EveryoneCanEnter(directory_)) {
      GTEST_SKIP() << "user nobody cannot enter " << directory_.parent_path()
                   << " (set TMPDIR to a directory that every user may enter)";
    }
    const std::filesystem::path program = programDirectory.path() / "veltrano";
    std::filesystem::copy_file(VELTRANO_BINARY, program);
    std::filesystem::permissions(programDirectory.path(), perms::owner_all | perms::group_read |
                                                              perms::group_exec | perms::others_read |
                                                              perms::others_exec);
    options = Through({"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                       "--clear-groups"},
                      ProgramIn(directory_, program.string()));
  }
  TerminalSession session(options);
  ASSERT_NO_FATAL_FAILURE(PassTitle(session));
  ASSERT_TRUE(session.ExpectText(" 70  File Locked - Check With Other Operators [A]bort/[R]etry"));
  session.Type("a");
  ASSERT_TRUE(session.Expect(
      [&] { return OnTheMainScreenOnToday(session) && !session.ScreenContains("File Locked"); },
      "the main screen on today"));
  EXPECT_EQ(QuitWithF10(session), 0);
}

// A fatal class ends the program after a key, the terminal restored and the
// line still there to read.
TEST_F(MainScreenE2eTest, ADayFileThatIsADirectoryEndsWithItsLineReadable) {
  std::filesystem::create_directory(DayFile());
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitle(session));
  const std::string line = " 75  Bad File Mode - Stay on This Screen and Call Technical Support";
  ASSERT_TRUE(session.Expect([&] { return session.Text(2, 1, 67) == line; }, "the line on row 2"));
  session.Type("q");
  EXPECT_EQ(session.WaitForExit(), 1);
  EXPECT_FALSE(session.AltScreen());
  EXPECT_TRUE(session.ScreenContains(line));
}

// A closed window or ssh session (SIGHUP) frees the day like SIGTERM does.
TEST_F(MainScreenE2eTest, SighupWhileADayIsOpenReleasesTheMarker) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  EndWhileEditing(session, "5453.use", SIGHUP);
}

}  // namespace
}  // namespace veltrano::e2e
