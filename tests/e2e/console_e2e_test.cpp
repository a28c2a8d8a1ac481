// End-to-end tests of the real terminal backend: console_demo runs in a
// pseudo-terminal and is read through libvterm. Real escape sequences go in;
// the key and click codes the program received, the glyphs and the colours the
// terminal shows come out. Every wait is a condition with a time limit.
#include <signal.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/shell_command.h"
#include "tests/e2e/vterm_harness.h"
#include "text/cp437.h"

namespace veltrano::e2e {
namespace {

constexpr int kStatusRow = 25;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

LaunchOptions DemoOptions() {
  LaunchOptions options;
  options.argv = {CONSOLE_DEMO_BINARY};
  return options;
}

// The demo, started and showing its first page.
class DemoTest : public testing::Test {
 protected:
  void Launch(const LaunchOptions& options = DemoOptions()) {
    session_ = std::make_unique<TerminalSession>(options);
    ASSERT_TRUE(session_->ExpectText("READY"));
  }

  TerminalSession& Session() { return *session_; }

  // What the demo last reported: the first 40 cells of the status row.
  std::string LastEvent() { return Trimmed(Session().Text(kStatusRow, 1, 40)); }

  testing::AssertionResult ExpectEvent(const std::string& event) {
    return Session().Expect([&] { return LastEvent() == event; }, "status \"" + event + "\"");
  }

  testing::AssertionResult ExpectPage(const std::string& name) {
    return Session().Expect(
        [&] { return Session().Text(kStatusRow, 41, 79).rfind(name + " ", 0) == 0; },
        "page " + name);
  }

  testing::AssertionResult ExpectMouseOn() {
    return Session().Expect([&] { return Session().MouseMode() != VTERM_PROP_MOUSE_NONE; },
                            "mouse reports switched on");
  }

  // A press and a release through libvterm, each seen by the demo in turn.
  void ClickAndRelease(int row, int col, int button, const std::string& code) {
    const std::string click = "CLICK " + code + " " + std::to_string(row) + " " + std::to_string(col);
    Session().MouseMove(row, col);
    Session().MouseButton(button, true);
    EXPECT_TRUE(ExpectEvent(click));
    Session().MouseButton(button, false);
    EXPECT_TRUE(ExpectEvent(click + " RELEASE"));
  }

  // One key per page: each wait discards keys typed ahead of it.
  void TurnToChart() {
    for (const char* next : {"EditorScreen", "RepeatScreen", "AboutScreen", "WaitScreen",
                             "SearchScreen", "PrintChoiceScreen", "Chart"}) {
      Session().Type("n");
      ASSERT_TRUE(ExpectPage(next));
    }
  }

  std::unique_ptr<TerminalSession> session_;
};

struct KeyCase {
  const char* name;
  std::function<void(TerminalSession&)> send;
  const char* expected;
};

void Raw(TerminalSession& session, const char* bytes) { session.SendBytes(bytes); }

TEST_F(DemoTest, RealKeySequencesArriveAsTheProgramsKeyCodes) {
  Launch();
  const KeyCase cases[] = {
      {"F1", [](TerminalSession& s) { s.Press(FunctionKey(1)); }, "KEY -59"},
      {"F10", [](TerminalSession& s) { s.Press(FunctionKey(10)); }, "KEY -68"},
      {"Ctrl+Home as CSI 1;5H", [](TerminalSession& s) { Raw(s, "\x1b[1;5H"); }, "KEY -119"},
      {"Ctrl+End as CSI 1;5F", [](TerminalSession& s) { Raw(s, "\x1b[1;5F"); }, "KEY -117"},
      {"Alt+C as ESC c", [](TerminalSession& s) { Raw(s, "\x1b" "c"); }, "KEY -46"},
      {"Alt+R as ESC r", [](TerminalSession& s) { Raw(s, "\x1br"); }, "KEY -19"},
      {"Home", [](TerminalSession& s) { s.Press(VTERM_KEY_HOME); }, "KEY -71"},
      {"Up", [](TerminalSession& s) { s.Press(VTERM_KEY_UP); }, "KEY -72"},
      {"Page down", [](TerminalSession& s) { s.Press(VTERM_KEY_PAGEDOWN); }, "KEY -81"},
      {"Insert", [](TerminalSession& s) { s.Press(VTERM_KEY_INS); }, "KEY -82"},
      {"Delete", [](TerminalSession& s) { s.Press(VTERM_KEY_DEL); }, "KEY -83"},
      {"End", [](TerminalSession& s) { s.Press(VTERM_KEY_END); }, "KEY -79"},
      {"Enter", [](TerminalSession& s) { s.Press(VTERM_KEY_ENTER); }, "KEY 13"},
      {"Backspace", [](TerminalSession& s) { s.Press(VTERM_KEY_BACKSPACE); }, "KEY 8"},
      {"Tab", [](TerminalSession& s) { s.Press(VTERM_KEY_TAB); }, "KEY 9"},
      {"Ctrl-C is a key, not a signal", [](TerminalSession& s) { Raw(s, "\x03"); }, "KEY 3"},
      {"Ctrl-Z is a key too", [](TerminalSession& s) { Raw(s, "\x1a"); }, "KEY 26"},
      {"e acute typed as Unicode is CP437 130", [](TerminalSession& s) { s.Type("é"); },
       "KEY 130"},
      {"a letter", [](TerminalSession& s) { s.Type("A"); }, "KEY 65"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.send(Session());
    EXPECT_TRUE(ExpectEvent(c.expected));
  }
}

TEST_F(DemoTest, ALoneEscArrivesAsTwentySeven) {
  Launch();
  Session().Press(VTERM_KEY_ESCAPE);  // the demo's way out
  EXPECT_EQ(Session().WaitForExit(), 0);
  EXPECT_TRUE(Session().ScreenContains("console_demo: ended on MainScreen after KEY 27")) << Session().ScreenText();
}

TEST_F(DemoTest, SgrMousePressAndReleaseGiveTheClickAndItsCell) {
  Launch();
  ASSERT_TRUE(ExpectMouseOn());
  ClickAndRelease(5, 10, 1, "1000");
  ClickAndRelease(25, 80, 3, "1001");
}

TEST_F(DemoTest, SgrMouseReportSentAsRawBytes) {
  Launch();
  ASSERT_TRUE(ExpectMouseOn());
  Session().SendBytes("\x1b[<1;40;12M");  // middle button down at column 40, row 12
  EXPECT_TRUE(ExpectEvent("CLICK 1002 12 40"));
  Session().SendBytes("\x1b[<1;40;12m");
  EXPECT_TRUE(ExpectEvent("CLICK 1002 12 40 RELEASE"));
  // Press and release read together still make a press, then a release.
  Session().SendBytes("\x1b[<0;3;4M\x1b[<0;3;4m");
  EXPECT_TRUE(ExpectEvent("CLICK 1000 4 3 RELEASE"));
}

TEST_F(DemoTest, MainScreenFramesAndColoursArriveAsTheTerminalsOwn) {
  Launch();
  struct GlyphCase {
    int row, col;
    const char* glyph;
  };
  const GlyphCase glyphs[] = {{1, 1, "╔"}, {1, 2, "═"}, {1, 24, "╦"}, {1, 80, "╗"},
                              {2, 1, "║"}, {3, 24, "╠"}, {24, 1, "╚"}, {24, 80, "╝"}};
  for (const GlyphCase& g : glyphs) {
    SCOPED_TRACE(testing::Message() << "row " << g.row << " col " << g.col);
    EXPECT_EQ(Session().Cell(g.row, g.col).text, g.glyph);
  }
  // 1F: bright white on DOS blue, which the terminal numbers 4 (its 1 is red).
  const CellInfo frame = Session().Cell(1, 1);
  EXPECT_EQ(frame.bg, kAnsiBlue);
  EXPECT_EQ(frame.fg, kAnsiBrightWhite);
  // 4F: the legend's key names, bright white on DOS red (the terminal's 1).
  const CellInfo legend = Session().Cell(4, 26);
  EXPECT_EQ(legend.text, "F");
  EXPECT_EQ(legend.bg, kAnsiRed);
  EXPECT_EQ(legend.fg, kAnsiBrightWhite);
  EXPECT_EQ(Session().Text(4, 47, 48), "←→");
  // The other swapped pair: DOS 3 (cyan) is the terminal's 6, DOS 6 (brown) its 3.
  struct ColourCase {
    int row, col;
    int fg, bg;
  };
  const ColourCase colours[] = {
      {4, 29, 14, kAnsiRed},   // 4B: the legend's word, light cyan on red
      {4, 28, 11, kAnsiRed},   // 4E: the legend's "/", yellow on red
      {11, 3, 11, kAnsiBlack},  // 0E: the time labels, yellow on black
      {11, 11, kAnsiBrightWhite, kAnsiBlue},  // 1F between the two fields
  };
  for (const ColourCase& c : colours) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
    EXPECT_EQ(Session().Cell(c.row, c.col).fg, c.fg);
    EXPECT_EQ(Session().Cell(c.row, c.col).bg, c.bg);
  }
}

TEST_F(DemoTest, MonochromeModeShowsTheImageBrightWhiteOnBlack) {
  Launch();
  Session().Type("m");
  ASSERT_TRUE(Session().Expect([&] { return Session().Text(kStatusRow, 41, 57) == "MainScreen MODE 3"; },
                               "mode 3"));
  EXPECT_EQ(Session().Cell(1, 1).fg, kAnsiBrightWhite);
  EXPECT_EQ(Session().Cell(4, 26).bg, kAnsiBlack);
}

TEST_F(DemoTest, EveryCp437ByteArrivesAsItsUnicodeGlyph) {
  Launch();
  TurnToChart();
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte " << byte);
    const CellInfo cell = Session().Cell(3 + byte / 16, 5 + 4 * (byte % 16));
    EXPECT_EQ(cell.text, EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(byte))));
  }
  // The blocks the glance bar is made of, spelled out.
  EXPECT_EQ(Session().Cell(3 + 221 / 16, 5 + 4 * (221 % 16)).text, "▌");
  EXPECT_EQ(Session().Cell(3 + 222 / 16, 5 + 4 * (222 % 16)).text, "▐");
  EXPECT_EQ(Session().Cell(3 + 219 / 16, 5 + 4 * (219 % 16)).text, "█");
}

TEST_F(DemoTest, CursorShapeFollowsTheModelAndIsResetOnExit) {
  Launch();
  EXPECT_TRUE(Session().Expect(
      [&] { return Session().CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; },
      "an underline cursor (overwrite)"));
  Session().Type("i");
  EXPECT_TRUE(Session().Expect(
      [&] { return Session().CursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; },
      "a block cursor (insert)"));
  Session().Type("i");
  EXPECT_TRUE(Session().Expect(
      [&] { return Session().CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; },
      "an underline cursor again"));
  EXPECT_EQ(Session().CursorRow(), kStatusRow);
  EXPECT_EQ(Session().CursorCol(), 1);
  Session().Type("q");
  EXPECT_EQ(Session().WaitForExit(), 0);
  // CSI 0 SP q, the terminal's default, which libvterm shows as a block.
  EXPECT_EQ(Session().CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
}

TEST_F(DemoTest, QuittingRestoresTheTerminal) {
  Launch();
  ASSERT_TRUE(Session().AltScreen());
  Session().Type("q");
  EXPECT_EQ(Session().WaitForExit(), 0);
  EXPECT_FALSE(Session().AltScreen());
  EXPECT_EQ(Session().MouseMode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(Session().CursorVisible());
}

TEST_F(DemoTest, HangupAndTerminateEndTheProgramWithTheTerminalRestored) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(testing::Message() << "signal " << signal);
    Launch();
    Session().SendSignal(signal);
    EXPECT_EQ(Session().WaitForExit(), 128 + signal);
    EXPECT_FALSE(Session().AltScreen());
    EXPECT_EQ(Session().MouseMode(), VTERM_PROP_MOUSE_NONE);
  }
}

// A terminal window closed under a program that it does not control sends no
// hang-up signal; the program must notice the terminal has gone and end
// rather than spin on a dead input.
TEST_F(DemoTest, ATerminalGoneWithoutAHangupSignalEndsTheProgram) {
  LaunchOptions options = DemoOptions();
  options.controllingTerminal = false;
  Launch(options);
  Session().CloseTerminal();
  EXPECT_EQ(Session().WaitForExit(std::chrono::seconds(5)), 128 + SIGHUP);
}

TEST_F(DemoTest, TooSmallWindowSaysHowLargeItMustBeAndRepaintsWhenEnlarged) {
  LaunchOptions options = DemoOptions();
  options.rows = 24;
  session_ = std::make_unique<TerminalSession>(options);
  ASSERT_TRUE(Session().ExpectText("at least 80 x 25; this one is 80 x 24."));
  EXPECT_FALSE(Session().ScreenContains("╔"));
  Session().Resize(25, 80);
  ASSERT_TRUE(Session().ExpectText("READY"));
  EXPECT_EQ(Session().Cell(1, 1).text, "╔");
  Session().Resize(20, 60);
  ASSERT_TRUE(Session().ExpectText("this one is 60 x 20."));
  ASSERT_TRUE(Session().ExpectText("or press Esc to quit."));
  // Keys aimed at a screen the user cannot see do nothing ("n" would turn the
  // page, "q" would quit); Esc still reaches the program, so the user can leave.
  Session().Type("nq");
  Session().Press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(Session().WaitForExit(), 0);
  EXPECT_TRUE(Session().ScreenContains("console_demo: ended on MainScreen after KEY 27")) << Session().ScreenText();
}

TEST_F(DemoTest, ClicksOnATooSmallWindowAreNoPresses) {
  Launch();
  ASSERT_TRUE(ExpectMouseOn());
  Session().Resize(20, 60);
  ASSERT_TRUE(Session().ExpectText("this one is 60 x 20."));
  Session().SendBytes("\x1b[<0;3;4M");  // left press at row 4, column 3
  Session().Press(VTERM_KEY_ESCAPE);
  EXPECT_EQ(Session().WaitForExit(), 0);
  EXPECT_TRUE(Session().ScreenContains("ended on MainScreen after KEY 27")) << Session().ScreenText();
}

// What the terminal's line-drawing set can show (libvterm's rendering of it).
const std::string kDecGraphics = "◆▒°±┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥⩽⩾π≠£·";

TEST_F(DemoTest, WithoutUtf8TheFramesAreLineDrawingAndTheRestAscii) {
  LaunchOptions options = DemoOptions();
  options.locale = "C";
  Launch(options);
  // DEC line drawing as libvterm shows it: single lines stand for double ones.
  EXPECT_EQ(Session().Cell(1, 1).text, "┌");
  EXPECT_EQ(Session().Cell(1, 2).text, "─");
  EXPECT_EQ(Session().Cell(2, 1).text, "│");
  TurnToChart();
  EXPECT_EQ(Session().Cell(3 + 130 / 16, 5 + 4 * (130 % 16)).text, "e");
  // The glance bar's full, left-half and right-half blocks stay apart.
  const auto chartCell = [&](int byte) { return Session().Cell(3 + byte / 16, 5 + 4 * (byte % 16)).text; };
  EXPECT_EQ(chartCell(221), "[");
  EXPECT_EQ(chartCell(222), "]");
  EXPECT_NE(chartCell(219), chartCell(221));
  EXPECT_NE(chartCell(219), "|");
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(testing::Message() << "byte " << byte);
    const std::string text = Session().Cell(3 + byte / 16, 5 + 4 * (byte % 16)).text;
    const bool ascii = text.size() == 1 && text[0] >= 32 && text[0] < 127;
    EXPECT_TRUE(ascii || kDecGraphics.find(text) != std::string::npos) << "shows \"" << text << "\"";
  }
}

struct TerminalLook {
  const char* term;
  int frameFg;
  int frameBg;
  bool bold;
  bool reverse;
};

TEST_F(DemoTest, FewerColoursAndNoColoursDegradeToBoldAndReverse) {
  const TerminalLook looks[] = {
      {"xterm", kAnsiLightGrey, kAnsiBlue, true, false},  // 8 colours: bright becomes bold
      {"vt100", -1, -1, true, true},                  // no colours: a monochrome look
  };
  for (const TerminalLook& look : looks) {
    SCOPED_TRACE(look.term);
    LaunchOptions options = DemoOptions();
    options.term = look.term;
    Launch(options);
    const CellInfo frame = Session().Cell(1, 1);
    EXPECT_EQ(frame.text, "╔");
    EXPECT_EQ(frame.fg, look.frameFg);
    EXPECT_EQ(frame.bg, look.frameBg);
    EXPECT_EQ(frame.bold, look.bold);
    EXPECT_EQ(frame.reverse, look.reverse);
    Session().Type("q");
    EXPECT_EQ(Session().WaitForExit(), 0);
  }
}

// tmux-256color asks for the old X10 mouse form (kmous=\E[M).
TEST_F(DemoTest, X10MouseReportsWorkUnderTmuxTerminfo) {
  if (!TerminfoExists("tmux-256color")) GTEST_SKIP() << "no tmux-256color terminfo here";
  LaunchOptions options = DemoOptions();
  options.term = "tmux-256color";
  Launch(options);
  ASSERT_TRUE(ExpectMouseOn());
  ClickAndRelease(7, 33, 1, "1000");
  Session().SendBytes("\x1b[M\"(*");  // X10 bytes: right button down at column 8, row 10
  EXPECT_TRUE(ExpectEvent("CLICK 1001 10 8"));
  Session().SendBytes("\x1b[M#(*");  // release
  EXPECT_TRUE(ExpectEvent("CLICK 1001 10 8 RELEASE"));
  Session().Press(FunctionKey(1));
  EXPECT_TRUE(ExpectEvent("KEY -59"));
  Session().SendBytes("\x1b[1;5H");
  EXPECT_TRUE(ExpectEvent("KEY -119"));
}

TEST_F(DemoTest, ATerminalThatCannotPlaceTheCursorIsRefusedPlainly) {
  LaunchOptions options = DemoOptions();
  options.term = "dumb";
  session_ = std::make_unique<TerminalSession>(options);
  EXPECT_EQ(Session().WaitForExit(), 1);
  std::string shown = Session().ScreenText();  // the message, unwrapped
  std::erase(shown, '\n');
  EXPECT_NE(shown.find("cannot drive this terminal (TERM=dumb): it cannot place the cursor"), std::string::npos)
      << Session().ScreenText();
  EXPECT_FALSE(Session().ScreenContains("READY")) << "nothing of the screen is shown";
}

TEST(DemoWithoutTerminal, SaysItNeedsATerminal) {
  // What it writes on its error stream only.
  const auto [status, errors] =
      RunShellCommand(ShellQuoted(CONSOLE_DEMO_BINARY) + " </dev/null 2>&1 >/dev/null");
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find("needs a terminal"), std::string::npos) << errors;
}

}  // namespace
}  // namespace veltrano::e2e
