// The real veltrano in a pseudo-terminal, today pinned to 12-05-1994 with
// faketime: open today in the day editor, type in small letters, save with F10,
// and check the bytes that reach vl.dat; the insert cursor lasting one line and
// a click choosing a line; a hang-up while editing releases the day.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>

#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

class DayEditorE2eTest : public PinnedTodayE2eTest {
 protected:
  // Past the title screen into the editor on today, its marker made.
  void OpenToday(TerminalSession& session) {
    ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
    ASSERT_TRUE(std::filesystem::exists(Marker()));
  }

  std::filesystem::path Marker() const { return directory_ / kPinnedTodayMarker; }
};

TEST_F(DayEditorE2eTest, TypeInSmallLettersAndSave) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenTodayInEditor(session));
  EXPECT_TRUE(std::filesystem::exists(Marker()));

  session.Type("lunch with ann");
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 25) == "LUNCH WITH ANN"; },
                             "the typed letters in capitals"));
  const CellInfo editing = session.Cell(11, 30);
  EXPECT_EQ(editing.bg, kAnsiLightGrey) << "the line being edited";
  EXPECT_EQ(editing.fg, kAnsiBlack);

  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 25) == "LUNCH WITH ANN"; },
                             "the main screen shows the saved line"));

  const std::string bytes = ReadFileBytes(DayFile());
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kRecordSize));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x4D) << "day 5453, low byte first";
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x15);
  std::string slots(kRecordSize - 2, ' ');
  slots.replace(0, 14, "LUNCH WITH ANN");
  EXPECT_EQ(bytes.substr(2), slots);
  EXPECT_FALSE(std::filesystem::exists(Marker()));

  EXPECT_EQ(QuitWithF10(session), 0);
}

TEST_F(DayEditorE2eTest, InsertCursorLastsOneLineAndAClickChoosesALine) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  ASSERT_TRUE(session.Expect(
      [&] { return session.CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; }, "overwrite"));
  session.Press(VTERM_KEY_INS);
  ASSERT_TRUE(session.Expect(
      [&] { return session.CursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }, "insert"));
  session.Press(VTERM_KEY_DOWN);
  ASSERT_TRUE(session.Expect([&] { return session.Cell(12, 12).bg == kAnsiLightGrey; },
                             "07:15 am being edited"));
  EXPECT_TRUE(session.Expect(
      [&] { return session.CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; },
      "the next line overwrites"));

  ASSERT_TRUE(session.Expect([&] { return session.MouseMode() != VTERM_PROP_MOUSE_NONE; },
                             "mouse reports switched on"));
  session.MouseMove(15, 40);
  session.MouseButton(1, true);
  session.MouseButton(1, false);
  ASSERT_TRUE(session.Expect([&] { return session.Cell(15, 12).bg == kAnsiLightGrey; },
                             "08:00 am being edited after the click"));
  session.Type("b");
  ASSERT_TRUE(session.Expect([&] { return session.Text(15, 12, 12) == "B"; }, "typed there"));

  session.Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_FALSE(std::filesystem::exists(DayFile())) << "Esc writes nothing";
  EXPECT_FALSE(std::filesystem::exists(Marker()));
  EXPECT_EQ(QuitWithF10(session), 0);
}

// A function key that this terminal type's description does not know (F10 of
// another terminal, a key with modifiers) arrives as Esc and the rest of its
// sequence. It must not act as Esc, which would throw the day's typing away.
TEST_F(DayEditorE2eTest, AnUnknownKeySequenceIsNotEsc) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  session.Type("kept");
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 15) == "KEPT"; }, "typed"));
  for (const char* sequence : {"\x1b[99~", "\x1b[1;9Z", "\x1bOz"}) session.SendBytes(sequence);
  session.Type("!");
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 16) == "KEPT!" || !session.ScreenContains("F10/Save"); },
                             "the next key typed on the same line"));
  EXPECT_TRUE(session.ScreenContains("F10/Save")) << "still in the day editor";
  EXPECT_EQ(session.Text(11, 12, 16), "KEPT!");
  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_EQ(testing::SlotOfOnlyRecord(DayFile(), 1), "KEPT!");
}

// The old X10 mouse form as tmux-256color asks for it, with the releases
// lost: a press whose release never comes leaves the keys working, and the
// next press of the same button still counts as a press.
TEST_F(DayEditorE2eTest, APressWithNoReleaseFreezesNoKey) {
  if (!TerminfoExists("tmux-256color")) GTEST_SKIP() << "no tmux-256color terminfo here";
  LaunchOptions options = Options();
  options.term = "tmux-256color";
  TerminalSession session(options);
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  ASSERT_TRUE(session.Expect([&] { return session.MouseMode() != VTERM_PROP_MOUSE_NONE; },
                             "mouse reports switched on"));
  auto leftPressOnly = [&](int row, int col) {
    session.SendBytes(std::string("\x1b[M ") + static_cast<char>(32 + col) +
                      static_cast<char>(32 + row));
  };
  // Keys typed at once end the wait for the release and go to the pressed line.
  leftPressOnly(14, 40);
  session.Type("abc");
  ASSERT_TRUE(session.Expect([&] { return session.Text(14, 12, 14) == "ABC"; }, "typed at once"));
  // Left alone, the press counts as released after a second.
  leftPressOnly(16, 40);
  ASSERT_TRUE(session.Expect([&] { return session.Cell(16, 12).bg == kAnsiLightGrey; },
                             "the second press chose 08:15 am"));
  session.Type("x");
  ASSERT_TRUE(session.Expect([&] { return session.Text(16, 12, 12) == "X"; }, "typed there"));
  session.Press(kF10);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_EQ(testing::SlotOfOnlyRecord(DayFile(), 4), "ABC");
  EXPECT_EQ(testing::SlotOfOnlyRecord(DayFile(), 6), "X");
  EXPECT_EQ(QuitWithF10(session), 0);
}

TEST_F(DayEditorE2eTest, HangUpWhileEditingReleasesTheDayAndWritesNothing) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(OpenToday(session));
  session.Type("unsaved");
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 18) == "UNSAVED"; }, "typed"));
  session.SendSignal(SIGHUP);
  EXPECT_EQ(session.WaitForExit(), 128 + SIGHUP);
  EXPECT_FALSE(std::filesystem::exists(Marker()));
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
}

}  // namespace
}  // namespace veltrano::e2e
