// The adding machine on the scripted backend: the strip for the worked cases,
// scrolling, the bottom row's labels, the tape's bytes, F7's wait for the
// printer (counted in wake-ups of the scripted clock), the device-fault screen,
// and the screen under the frame put back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/key_codes.h"
#include "console/screen_primitives.h"
#include "tests/calculator/calculator_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/shell_quoted.h"

namespace veltrano::testing {
namespace {

constexpr const char* kOffLabel = "\xCD\xB5 F7 for Printer \xC6\xCD";
constexpr const char* kWaitLabel = "\xCD\xB5 Turn printer on \xC6";
constexpr const char* kOnLabel = "\xCD\xCD\xCD\xCD\xCD\xCD\xB5 Print \xC6\xCD\xCD\xCD\xCD\xCD";
constexpr const char* kAnotherLabel = "\xB5(A)nother / (Q)uit\xC6";
constexpr const char* kOverflow = "%%%%%%%%%%%%%%";
const std::vector<int> kTune = {311, 247};

std::string Infinity() { return std::string(13, ' ') + kInfinity; }
std::string Blank() { return std::string(kStripWidth, ' '); }

class AddingMachineTest : public CalculatorTest {
 protected:
  std::string Label() const { return TextAt(kBottom, kLeft + 1, 20); }
};

// Each case is typed, then the strip is read at the "(A)nother / (Q)uit"
// prompt, before Q.
TEST_F(AddingMachineTest, WorkedCases) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<std::pair<int, std::string>> rows;  // row -> columns 33-50
    std::vector<int> tones;
  };
  // "\r" is Enter.
  auto typed = [](const std::string& text) { return std::vector<int>(text.begin(), text.end()); };
  const std::vector<Case> cases = {
      {"left to right", typed("2+3*4="),
       {{7, StripLine(' ', "2.00")}, {8, StripLine('+', "3.00")}, {9, StripLine('=', "5.00")},
        {10, StripLine('*', "4.00")}, {11, StripLine('=', "20.00")}, {12, Blank()}},
       {}},
      {"division by zero", typed("5/0+3="),
       {{7, StripLine(' ', "5.00")}, {8, StripLine('/', "0.00")}, {9, StripLine('=', Infinity())},
        {10, StripLine('+', "3.00")}, {11, StripLine('=', "3.00")}},
       {}},
      {"the first number ended with Enter", typed("5\r9+"),
       {{7, StripLine(' ', "5.00")}, {8, StripLine('=', "9.00")}, {9, StripLine('=', "5.00")},
        {10, Blank()}},
       {}},
      {"the largest number is echoed with %", typed("1+10000000000="),
       {{8, StripLine('+', "%10000000000.00", 49)}, {9, StripLine('=', "10000000001.00")}},
       {}},
      {"the total replaces the first number", typed("10000000000=="),
       {{7, StripLine(' ', "10000000000.00")}},
       {}},
      {"an overflow keeps its total", typed("10000000000*10/10="),
       {{9, StripLine('=', kOverflow)}, {11, StripLine('=', "10000000000.00")}},
       kTune},
      {"large negative totals", typed("0-10000000000*10*10="),
       {{9, StripLine('=', "%-10000000000.00", 49)},
        {11, StripLine('=', "%-100000000000.00", 50)},
        {13, StripLine('=', kOverflow)}},
       {}},
      {"ties round away from zero", typed("0.125+0.625+0="),
       {{7, StripLine(' ', "0.13")}, {8, StripLine('+', "0.63")}, {9, StripLine('=', "0.75")},
        {10, StripLine('+', "0.00")}, {11, StripLine('=', "0.75")}},
       {}},
      {"a second point ends the value", typed("12.5.3+1="),
       {{7, StripLine(' ', "12.50")}, {9, StripLine('=', "13.50")}},
       {}},
      {"a gap inside the number", {'1', kKeyRight, '2', '=', '='},
       {{7, StripLine(' ', "12.00")}},
       {}},
      {"the seventh operator stands on row 20", typed("1+1+1+1+1+1+1+1="),
       {{18, StripLine('+', "1.00")}, {19, StripLine('=', "7.00")}, {20, StripLine('+', "1.00")},
        {21, StripLine('=', "8.00")}},
       {}},
      {"the eighth scrolls by two rows", typed("1+1+1+1+1+1+1+1+1="),
       {{7, StripLine('=', "2.00")}, {18, StripLine('+', "1.00")}, {19, StripLine('=', "8.00")},
        {20, StripLine('+', "1.00")}, {21, StripLine('=', "9.00")}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal.ClearTones();
    for (const int key : c.keys) terminal.Key(key);
    bool checked = false;
    terminal.beforeKey = [&](int key) {
      if (key != 'Q') return;
      checked = true;
      for (const auto& [row, text] : c.rows) EXPECT_EQ(Strip(row), text) << "row " << row;
      EXPECT_EQ(Label(), kAnotherLabel);
      EXPECT_EQ(terminal.ToneFrequencies(), c.tones);
    };
    terminal.Key('Q');
    Calculate();
    EXPECT_TRUE(checked);
  }
}

TEST_F(AddingMachineTest, TheFrameAndItsColours) {
  AtKey(kKeyEsc, [&] {
    EXPECT_EQ(TextAt(kTop, kLeft, 22),
              "\xC9\xCD\xCD\xCD\xB5 Calculator \xC6\xCD\xCD\xCD\xBB");
    EXPECT_EQ(TextAt(kBottom, kLeft, 1), "\xC8");
    EXPECT_EQ(TextAt(kBottom, kLeft + 2, 18), "\xB5 F7 for Printer \xC6");
    EXPECT_EQ(TextAt(kBottom, kRight, 1), "\xBC");
    EXPECT_EQ(TextAt(12, kLeft + 1, 20), std::string(20, ' '));
    for (const auto& [row, col] : {std::pair{kTop, kLeft}, {12, 40}, {kBottom, kRight}}) {
      EXPECT_EQ(console.screen.At(row, col).attr, kStripAttribute) << row << "," << col;
    }
    EXPECT_EQ(console.screen.At(7, 35).attr, kFieldAttribute);
  });
  terminal.Key(kKeyEsc);
  Calculate();
}

TEST_F(AddingMachineTest, AShownNumberLosesTheFieldsGrey) {
  terminal.Type("2+3*");
  AtKey(kKeyEsc, [&] {
    for (int col = 33; col <= 49; ++col) {
      EXPECT_EQ(console.screen.At(8, col).attr, kStripAttribute) << col;
    }
    EXPECT_EQ(console.screen.At(10, 35).attr, kFieldAttribute) << "the next field";
  });
  terminal.Key(kKeyEsc);
  Calculate();
}

// The tape of 12.5 + 7.5 Enter, as the printer gets it.
std::string WorkedExampleTape() {
  return std::string(19, ' ') + "12.50\r\n" + std::string(19, ' ') + "12.50 *\r\n" + std::string(8, ' ') +
         "+" + std::string(11, ' ') + "7.50\r\n" + std::string(8, ' ') + "= " + std::string(9, ' ') +
         "20.00 *\r\n";
}

// With the tape on from the start, 12.5 + 7.5 Enter: the number lines end in
// column 24, the totals' " *" in column 26, the operators stand in column 9.
TEST_F(AddingMachineTest, TheTapeOfTheWorkedExample) {
  terminal.Key(kKeyF7).Pause(1).Type("12.5+7.5").Key(kKeyEnter).Key('q');
  Calculate();
  EXPECT_EQ(ReadFileBytes(tapeFile), WorkedExampleTape());
}

TEST_F(AddingMachineTest, TheTapeAppendsAndPrintsWhatTheScreenShows) {
  const std::string earlier = "an earlier report\n";
  std::ofstream(tapeFile) << earlier;
  terminal.Key(kKeyF7).Pause(1).Type("1+10000000000/0=").Key('a');
  AtKey('7', [&] { EXPECT_EQ(Label(), kOnLabel) << "A keeps the tape, and the row says so"; });
  terminal.Type("7*").Key(kKeyEsc);
  Calculate();
  const std::string expected = earlier +
                               std::string(20, ' ') + "1.00\r\n" +
                               std::string(20, ' ') + "1.00 *\r\n" +
                               std::string(8, ' ') + "+  %10000000000.00\r\n" +
                               std::string(8, ' ') + "= " + "10000000001.00 *\r\n" +
                               std::string(8, ' ') + "/" + std::string(11, ' ') + "0.00\r\n" +
                               std::string(8, ' ') + "= " + std::string(13, ' ') + kInfinity + "\r\n" +
                               std::string(20, ' ') + "7.00\r\n" +
                               std::string(20, ' ') + "7.00 *\r\n" +
                               std::string(8, ' ') + "*\r\n";  // Esc ends the line begun
  EXPECT_EQ(ReadFileBytes(tapeFile), expected);
}

// The tape prints the numbers and totals rounded as the strip shows them
// (its lines read without their line ends).
TEST_F(AddingMachineTest, TheTapeRoundsTiesAsTheStripDoes) {
  terminal.Key(kKeyF7).Pause(1).Type("2.675+1.005=").Key('q');
  Calculate();
  std::vector<std::string> lines;
  std::istringstream tape(ReadFileBytes(tapeFile));
  for (std::string line; std::getline(tape, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::vector<std::string> expected = {
      std::string(20, ' ') + "2.68", std::string(20, ' ') + "2.68 *",
      std::string(8, ' ') + "+" + std::string(11, ' ') + "1.01",
      std::string(8, ' ') + "= " + std::string(10, ' ') + "3.68 *"};
  EXPECT_EQ(lines, expected);
}

TEST_F(AddingMachineTest, F7ThrowsTheTypedDigitsAwayAndSwitchesTheTapeBothWays) {
  terminal.Type("12").Key(kKeyF7).Pause(1);
  AtKey('3', [&] {
    EXPECT_EQ(Label(), kOnLabel);
    EXPECT_EQ(TextAt(7, 35, 13), std::string(13, ' ')) << "a blank field again";
  });
  AtKey('4', [&] { EXPECT_EQ(Label(), kOffLabel); });
  AtKey('q', [&] {
    EXPECT_EQ(Strip(7), StripLine(' ', "3.00"));
    EXPECT_EQ(Strip(9), StripLine('=', "7.00"));
  });
  terminal.Type("3+").Key(kKeyF7).Pause(1).Type("4=").Key('q');
  Calculate();
  // The line with "+" was begun on the tape and ends when the tape goes off.
  EXPECT_EQ(ReadFileBytes(tapeFile), std::string(20, ' ') + "3.00\r\n" + std::string(20, ' ') +
                                     "3.00 *\r\n" + std::string(8, ' ') + "+\r\n");
}

// A destination that is not ready: the label says so, the wait blocks a tick
// at a time, and a key gives up the wait, used up, with the tape still off.
TEST_F(AddingMachineTest, AKeyGivesUpTheWaitForThePrinter) {
  printer = (directory.path() / "no-such-spool" / "tape.txt").string();
  terminal.Key(kKeyF7).Pause(100).Type("7").Type("1=2=").Key('q');
  terminal.actionTick = 50;
  terminal.action = [&] { EXPECT_EQ(Label(), kWaitLabel); };
  AtKey('1', [&] { EXPECT_EQ(Label(), kOffLabel); });
  AtKey('q', [&] { EXPECT_EQ(Strip(7), StripLine(' ', "1.00")) << "the 7 was used up"; });
  Calculate();
  EXPECT_EQ(terminal.Ticks(), 100u);
  EXPECT_GE(terminal.wakeUps, 100);
  EXPECT_LE(terminal.wakeUps, 104) << "one wake-up a tick, no more";
  EXPECT_FALSE(std::filesystem::exists(printer));
}

TEST_F(AddingMachineTest, ThePrinterBecomingReadyEndsTheWait) {
  const std::filesystem::path spool = directory.path() / "spool";
  printer = (spool / "tape.txt").string();
  terminal.actionTick = 40;
  terminal.action = [&] { std::filesystem::create_directory(spool); };
  terminal.Key(kKeyF7).Pause(200).Type("1=2=").Key('q');
  AtKey('1', [&] { EXPECT_EQ(Label(), kOnLabel) << "ready before any key"; });
  Calculate();
  EXPECT_EQ(terminal.Ticks(), 200u);
  EXPECT_LE(terminal.wakeUps, 42) << "40 ticks of watching, then one wait for the key";
  EXPECT_EQ(ReadFileBytes(printer), std::string(20, ' ') + "1.00\r\n" + std::string(20, ' ') +
                                    "1.00 *\r\n" + std::string(8, ' ') + "=" + std::string(11, ' ') +
                                    "2.00\r\n" + std::string(8, ' ') + "= " + std::string(10, ' ') +
                                    "1.00 *\r\n");
}

TEST_F(AddingMachineTest, AnIdlePromptBlocksUntilTheNextKey) {
  terminal.Type("1=1=").Pause(300).Key('x').Pause(300).Key('q');
  Calculate();
  EXPECT_EQ(terminal.Ticks(), 600u);
  EXPECT_LE(terminal.wakeUps, 4);
}

// A tape line the printer does not take: the device-fault screen on row 2;
// [R]etry sends it again, [A]bort switches the tape off, and the calculation
// goes on with the screen as it was.
TEST_F(AddingMachineTest, ADeviceFaultAbortSwitchesTheTapeOff) {
  printer = "/dev/full";  // always ready, never takes a byte
  std::vector<std::string> errorLines;
  for (const int key : {'r', 'a'}) AtKey(key, [&] { errorLines.push_back(TextAt(2, 1, 52)); });
  AtKey('3', [&] { EXPECT_EQ(Label(), kOffLabel); });
  AtKey('q', [&] {
    EXPECT_EQ(TextAt(2, 1, 52), std::string(52, ' ')) << "row 2 put back";
    EXPECT_EQ(Strip(7), StripLine(' ', "5.00"));
    EXPECT_EQ(Strip(9), StripLine('=', "8.00"));
  });
  terminal.Key(kKeyF7).Pause(1).Type("5+").Pause(1).Key('r').Pause(1).Key('a').Type("3=").Key('q');
  Calculate();
  const std::string line = " 25  Device Fault - Check Printer  [A]bort/[R]etry";
  EXPECT_EQ(errorLines, (std::vector<std::string>{line + "  ", line + "  "}));
}

// A printer that takes the first line and part of the second, then fails:
// [R]etry once it takes bytes again sends the rest of that line, so every
// line is there once, byte for byte.
TEST_F(AddingMachineTest, ATapeRetryGoesOnFromTheFirstByteNotTaken) {
  const std::string earlier = "AN EARLIER REPORT\r\n";
  testing::WriteFileBytes(tapeFile, earlier);
  FileSizeLimit limit(earlier.size() + 40);
  int faults = 0;
  AtKey('r', [&] {
    ++faults;
    EXPECT_EQ(ReadFileBytes(tapeFile).size(), earlier.size() + 40) << "cut inside the second line";
    limit.Lift();
  });
  terminal.Key(kKeyF7).Pause(1).Type("12.5+").Pause(1).Key('r').Type("7.5").Key(kKeyEnter).Key('q');
  Calculate();
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(ReadFileBytes(tapeFile), earlier + WorkedExampleTape());
}

// A printer command gets the tape as one job for as long as the tape is on;
// a command that fails is the device fault when the tape goes off, and
// [R]etry once it is mended prints the whole tape once.
TEST_F(AddingMachineTest, ATapeToACommandIsOneJobWhileTheTapeIsOn) {
  const std::filesystem::path printed = directory.path() / "printed";
  const std::filesystem::path mended = directory.path() / "mended";
  const std::string job = ShellQuoted((directory.path() / "job").string());
  printer = "|cat > " + job + "; test -e " + ShellQuoted(mended.string()) + " && { echo JOB; cat " + job +
            "; } >> " + ShellQuoted(printed.string());
  std::string faultLine;
  AtKey('r', [&] {
    faultLine = TextAt(2, 1, 33);
    testing::WriteFileBytes(mended, "");
  });
  terminal.Key(kKeyF7).Pause(1).Type("12.5+7.5").Key(kKeyEnter).Key('q').Pause(1).Key('r');
  Calculate();
  EXPECT_EQ(faultLine, " 25  Device Fault - Check Printer");
  EXPECT_EQ(ReadFileBytes(printed), "JOB\n" + WorkedExampleTape());
}

TEST_F(AddingMachineTest, QuittingPutsBackEveryCellAndTheCursor) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    CursorShape shape;
  };
  const std::vector<Case> cases = {
      {"Q after a calculation", {'1', '+', '1', '=', 'q'}, CursorShape::Underline},
      {"Esc at once", {kKeyEsc}, CursorShape::Underline},
      {"Esc after an operator", {'5', '+', kKeyEsc}, CursorShape::Underline},
      {"Esc in insert mode", {kKeyIns, '5', kKeyEsc}, CursorShape::Block},
      {"A, then Esc", {'1', '=', '1', '=', 'A', kKeyEsc}, CursorShape::Underline},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen& screen = console.screen;
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        screen.At(row, col) = Cell{static_cast<std::uint8_t>('A' + (row * 7 + col) % 26),
                                   static_cast<std::uint8_t>((row + col) % 128)};
      }
    }
    screen.Locate(3, 4);
    screen.cursorVisible = false;
    screen.cursorShape = CursorShape::Underline;
    const Screen before = screen;
    for (const int key : c.keys) terminal.Key(key);
    Calculate();
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        ASSERT_EQ(screen.At(row, col), before.At(row, col)) << row << "," << col;
      }
    }
    EXPECT_EQ(screen.cursorRow, 3);
    EXPECT_EQ(screen.cursorCol, 4);
    EXPECT_FALSE(screen.cursorVisible);
    EXPECT_EQ(screen.cursorShape, c.shape) << "left for the line editor";
  }
}

}  // namespace
}  // namespace veltrano::testing
