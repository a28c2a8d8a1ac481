// The real veltrano in a pseudo-terminal under each terminal type users run it
// with (xterm-256color, and inside tmux or screen: tmux-256color, screen,
// screen-256color), the keypad in application mode as tmux puts it: the
// keypad's operators move the day, its digits and Enter type; Home and End in
// every form tmux sends them; Ctrl+Home and Ctrl+End where the terminfo entry
// has no name for them; the overwrite cursor on the editor's first line. Then
// an arrow key over a slow link, a window made too small while typing, and
// every terminating signal while a day is open. The program runs on the real
// date, so nothing depends on a date wrapper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "printer/program_path.h"
#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/shell_command.h"
#include "tests/e2e/veltrano_session.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

constexpr int kFirstListRow = 11;
constexpr int kFirstTextCol = 12;

class TerminalsE2eTest : public VeltranoE2eTest {
 protected:
  LaunchOptions Options(const std::string& term = "xterm-256color") const {
    LaunchOptions options = VeltranoIn(directory_);
    options.term = term;
    return options;
  }

  // Past the title screen into the editor on the day the main screen opens on.
  static void OpenToday(TerminalSession& session) {
    ASSERT_NO_FATAL_FAILURE(PassTitleToMainScreen(session));
    ASSERT_NO_FATAL_FAILURE(OpenInEditor(session));
  }

  ::testing::AssertionResult ExpectLine(TerminalSession& session, const std::string& text) {
    return session.Expect(
        [&] { return session.Text(kFirstListRow, kFirstTextCol, kFirstTextCol + static_cast<int>(text.size()) - 1) == text; },
        "the first line reads \"" + text + "\"");
  }

  ::testing::AssertionResult ExpectCursorCol(TerminalSession& session, int col) {
    return session.Expect([&] { return session.CursorCol() == col; },
                          "the cursor in column " + std::to_string(col));
  }

  ::testing::AssertionResult ExpectFirstLabel(TerminalSession& session, const std::string& label) {
    return session.Expect([&] { return session.Text(kFirstListRow, 3, 10) == label; },
                          "the page starting at " + label);
  }

  std::string DataFile() const { return ReadFileBytes(DayFile()); }

  // One record of another day (01-01-1980), so a save of today appends.
  void WriteOtherDay() { testing::WriteFileBytes(DayFile(), testing::RecordBytes(testing::MakeRecord(1, "KEEP ME"))); }
};

struct RawKey {
  const char* name;
  const char* bytes;
};

TEST_F(TerminalsE2eTest, KeypadHomeEndAndCtrlHomeEndWorkUnderEveryTerminalType) {
  for (const std::string term : {"xterm-256color", "tmux-256color", "screen", "screen-256color"}) {
    SCOPED_TRACE(term);
    if (!TerminfoExists(term)) {
      ADD_FAILURE() << "no terminfo entry for " << term;
      continue;
    }
    TerminalSession session(Options(term));
    ASSERT_NO_FATAL_FAILURE(PassTitleToMainScreen(session));
    const std::string today = AppointmentDate(session);

    // The keypad's + and - move the day (application mode is on).
    ASSERT_TRUE(PressUntil(session, VTERM_KEY_KP_PLUS, [&] { return AppointmentDate(session) != today; },
                           "KP+ moved on"));
    ASSERT_TRUE(PressUntil(session, VTERM_KEY_KP_MINUS, [&] { return AppointmentDate(session) == today; },
                           "KP- moved back"));
    ASSERT_TRUE(PressUntil(session, VTERM_KEY_KP_ENTER, [&] { return session.ScreenContains("F10/Save"); },
                           "KP Enter opened the day"));
    EXPECT_TRUE(session.Expect(
        [&] { return session.CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; },
        "the overwrite cursor on the first line"));

    for (const VTermKey key : {VTERM_KEY_KP_1, VTERM_KEY_KP_2, VTERM_KEY_KP_PERIOD, VTERM_KEY_KP_3,
                               VTERM_KEY_KP_MULT, VTERM_KEY_KP_4, VTERM_KEY_KP_DIVIDE,
                               VTERM_KEY_KP_5, VTERM_KEY_KP_PLUS, VTERM_KEY_KP_6,
                               VTERM_KEY_KP_MINUS, VTERM_KEY_KP_7, VTERM_KEY_KP_8,
                               VTERM_KEY_KP_9, VTERM_KEY_KP_0}) {
      session.Press(key);
    }
    ASSERT_TRUE(ExpectLine(session, "12.3*4/5+6-7890"));
    const int end = kFirstTextCol + 15;
    ASSERT_TRUE(ExpectCursorCol(session, end));

    // Home and End as this terminal's keys, then in each form tmux sends them.
    session.Press(VTERM_KEY_HOME);
    EXPECT_TRUE(ExpectCursorCol(session, kFirstTextCol));
    session.Press(VTERM_KEY_END);
    EXPECT_TRUE(ExpectCursorCol(session, end));
    const RawKey homeEnd[] = {{"Home, CSI 1~", "\x1b[1~"}, {"End, CSI 4~", "\x1b[4~"},
                              {"Home, CSI H", "\x1b[H"},   {"End, CSI F", "\x1b[F"},
                              {"Home, SS3 H", "\x1bOH"},   {"End, SS3 F", "\x1bOF"}};
    for (const RawKey& key : homeEnd) {
      SCOPED_TRACE(key.name);
      session.SendBytes(key.bytes);
      EXPECT_TRUE(ExpectCursorCol(session, key.name[0] == 'H' ? kFirstTextCol : end));
    }

    // Ctrl+End and Ctrl+Home: the last page and the first, as libvterm and tmux send them.
    session.Press(VTERM_KEY_END, VTERM_MOD_CTRL);
    EXPECT_TRUE(ExpectFirstLabel(session, "08:00 pm"));
    session.Press(VTERM_KEY_HOME, VTERM_MOD_CTRL);
    EXPECT_TRUE(ExpectFirstLabel(session, "07:00 am"));
    session.SendBytes("\x1b[1;5F");
    EXPECT_TRUE(ExpectFirstLabel(session, "08:00 pm"));
    session.SendBytes("\x1b[1;5H");
    EXPECT_TRUE(ExpectFirstLabel(session, "07:00 am"));
    EXPECT_TRUE(ExpectLine(session, "12.3*4/5+6-7890")) << "the typing is still there";

    session.Press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(session.ExpectText("F10/Quit"));
    EXPECT_EQ(QuitWithF10(session), 0);
  }
}

// Over ssh or a slow link the bytes of a key arrive apart. An arrow key whose
// bytes come 30 ms apart is still the arrow, not Esc (which would leave the
// editor and throw the line away) followed by text.
TEST_F(TerminalsE2eTest, AnArrowKeyArrivingSlowlyIsNotEsc) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  session.Type("kept");
  ASSERT_TRUE(ExpectLine(session, "KEPT"));
  for (const char* part : {"\x1b", "O", "B"}) {  // Down, in application cursor mode
    session.SendBytes(part);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the link's pace, not a wait for output
  }
  ASSERT_TRUE(session.Expect([&] { return session.CursorRow() == kFirstListRow + 1; },
                             "the cursor on the second line"));
  EXPECT_TRUE(session.ScreenContains("F10/Save")) << "still in the day editor";
  EXPECT_TRUE(ExpectLine(session, "KEPT"));
  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_EQ(testing::SlotOfOnlyRecord(DayFile(), 1), "KEPT");
  EXPECT_EQ(QuitWithF10(session), 0);
}

// Made too small while typing, the window says so; Esc (which the message
// once invited) is held back, and the line is all there once it is enlarged.
TEST_F(TerminalsE2eTest, ATooSmallWindowWhileEditingLosesNoTyping) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  session.Type("lunch");
  ASSERT_TRUE(ExpectLine(session, "LUNCH"));
  session.Resize(20, 70);
  ASSERT_TRUE(session.ExpectText("this one is 70 x 20."));
  // The message's last phrase: the whole of it is there.
  ASSERT_TRUE(session.ExpectText("Keys do nothing until then."));
  EXPECT_FALSE(session.ScreenContains("Esc"));
  session.Press(VTERM_KEY_ESCAPE);
  session.Type("zz");
  session.Resize(25, 80);
  ASSERT_TRUE(session.ExpectText("F10/Save"));
  session.Type(" at one");
  ASSERT_TRUE(ExpectLine(session, "LUNCH AT ONE"));
  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_EQ(testing::SlotOfOnlyRecord(DayFile(), 1), "LUNCH AT ONE");
  // On the main screen nothing typed can be lost: there Esc quits unseen.
  session.Resize(24, 80);
  ASSERT_TRUE(session.ExpectText("or press Esc to quit."));
  session.Press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(session.WaitForExit(), 0);
}

// Every terminating signal that can be caught, sent while a day is open with
// unsaved typing: the program ends with 128 + n, the terminal restored, the
// day's marker deleted, and vl.dat as it was.
TEST_F(TerminalsE2eTest, EveryTerminatingSignalWhileEditingLeavesNoMarkerAndWritesNothing) {
  WriteOtherDay();
  const std::string before = DataFile();
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM}) {
    SCOPED_TRACE(::testing::Message() << "signal " << signal);
    TerminalSession session(Options());
    ASSERT_NO_FATAL_FAILURE(OpenToday(session));
    ASSERT_EQ(Markers().size(), 1u);
    session.Type("unsaved");
    ASSERT_TRUE(ExpectLine(session, "UNSAVED"));
    session.SendSignal(signal);
    EXPECT_EQ(session.WaitForExit(), 128 + signal);
    EXPECT_TRUE(Markers().empty());
    EXPECT_EQ(DataFile(), before);
    EXPECT_FALSE(session.AltScreen());
    EXPECT_EQ(session.MouseMode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_TRUE(session.CursorVisible());
  }
}

// A file-size limit below what a new day's record needs: the write fails as
// a full disk (error 61) instead of killing the program half-way, the part
// appended is cut back, and the screen says so; [A]bort leaves the editor.
TEST_F(TerminalsE2eTest, ASaveUnderAFileSizeLimitLeavesVlDatAsItWasAndShowsError61) {
  if (!ProgramOnPath("prlimit")) GTEST_SKIP() << "prlimit (util-linux) is not installed";
  WriteOtherDay();
  const std::string before = DataFile();
  TerminalSession session(Through({"prlimit", "--fsize=6000"}, Options()));
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  session.Type("dentist");
  ASSERT_TRUE(ExpectLine(session, "DENTIST"));
  session.Press(kF10);
  const std::string line = " 61  Disk Full - Make Room on the Disk  [A]bort/[R]etry";
  ASSERT_TRUE(session.Expect([&] { return session.Text(2, 1, 55) == line; }, "error 61 on row 2"));
  EXPECT_EQ(DataFile(), before) << "the partial record is cut back";
  session.Type("a");
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_EQ(DataFile(), before);
  EXPECT_TRUE(Markers().empty());
  EXPECT_EQ(QuitWithF10(session), 0);
}

// A UTF-8 locale this machine lacks (en_US.UTF-8 where only C.UTF-8 is
// installed) still shows the screen's glyphs on a UTF-8 terminal.
TEST_F(TerminalsE2eTest, AUtf8LocaleThatIsNotInstalledStillShowsTheGlyphs) {
  LaunchOptions options = Options();
  options.locale = "xx_XX.UTF-8";
  TerminalSession session(options);
  ASSERT_NO_FATAL_FAILURE(PassTitleToMainScreen(session));
  EXPECT_EQ(session.Cell(1, 1).text, "╔");
  EXPECT_EQ(session.Cell(4, 47).text, "←");
  EXPECT_EQ(QuitWithF10(session), 0);
}

// Without UTF-8 the editor's four scroll marks (page up, line up, line down,
// page down) still look different from each other.
TEST_F(TerminalsE2eTest, WithoutUtf8TheScrollMarksStayApart) {
  LaunchOptions options = Options();
  options.locale = "C";
  TerminalSession session(options);
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  const auto distinctMarks = [&] {
    std::set<std::string> marks;
    for (const int row : {11, 12, 22, 23}) marks.insert(session.Cell(row, 79).text);
    return marks.size();
  };
  EXPECT_TRUE(session.Expect([&] { return distinctMarks() == 4; }, "four different scroll marks"));
  session.Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_EQ(QuitWithF10(session), 0);
}

std::size_t Occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// Refused at start-up, the program says why once, under its name, with what to do.
TEST_F(TerminalsE2eTest, StartUpRefusalsSayWhyOnceWithAHint) {
  // What it writes on its error stream only.
  const CommandResult refused =
      RunShellCommand("cd " + ShellQuoted(directory_.string()) + " && " + ShellQuoted(VELTRANO_BINARY) +
                      " </dev/null 2>&1 >/dev/null");
  EXPECT_EQ(refused.status, 1);
  const std::string& noTerminal = refused.output;
  EXPECT_EQ(noTerminal.rfind("veltrano: needs a terminal: start it in a terminal window", 0), 0u) << noTerminal;
  EXPECT_EQ(Occurrences(noTerminal, "veltrano"), 1u) << noTerminal;
  EXPECT_FALSE(std::filesystem::exists(DayFile()));

  struct TermCase {
    const char* term;
    const char* why;
  };
  const TermCase terms[] = {{"dumb", "cannot drive this terminal (TERM=dumb): it cannot place the cursor"},
                            {"no-such-terminal", "(TERM=no-such-terminal): no description"}};
  for (const TermCase& c : terms) {
    SCOPED_TRACE(c.term);
    LaunchOptions options = Options(c.term);
    TerminalSession session(options);
    EXPECT_EQ(session.WaitForExit(), 1);
    std::string shown = session.ScreenText();  // the message, unwrapped
    std::erase(shown, '\n');
    EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    EXPECT_NE(shown.find("set TERM to the terminal's type"), std::string::npos) << shown;
    EXPECT_EQ(Occurrences(shown, "veltrano"), 1u) << shown;
  }
}

}  // namespace
}  // namespace veltrano::e2e
