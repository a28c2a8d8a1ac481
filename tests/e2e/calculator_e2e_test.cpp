// The real veltrano in a pseudo-terminal, today pinned to 12-05-1994 with
// faketime: F3 opens the calculator over the main screen in bright white on
// red, 2 + 3 Enter shows the total 5.00, and Q puts the main screen back as it
// was, glyphs and colours.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {
namespace {

constexpr VTermKey kF3 = FunctionKey(3);

// Every cell's text and colours, row by row: what "as it was" compares.
std::string Cells(const TerminalSession& session) {
  std::string cells;
  for (int row = 1; row <= session.Rows(); ++row) {
    for (int col = 1; col <= session.Cols(); ++col) {
      const CellInfo cell = session.Cell(row, col);
      cells += cell.text + char(cell.fg) + char(cell.bg) + char(cell.bold) + char(cell.blink);
    }
  }
  return cells;
}

using CalculatorE2eTest = PinnedTodayE2eTest;

TEST_F(CalculatorE2eTest, F3AddsTwoAndThreeAndQPutsTheMainScreenBack) {
  TerminalSession session(Options());
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  const std::string mainScreen = Cells(session);

  session.Press(kF3);
  ASSERT_TRUE(session.Expect(
      [&] { return session.Text(22, 32, 49) == "\u2561 F7 for Printer \u255E"; },
      "the frame down to its bottom row"));
  EXPECT_EQ(session.Text(5, 34, 47), "\u2561 Calculator \u255E");
  EXPECT_EQ(session.Cell(5, 30).text, "\u2554");
  const CellInfo frame = session.Cell(12, 40);
  EXPECT_EQ(frame.fg, kAnsiBrightWhite);
  EXPECT_EQ(frame.bg, kAnsiRed);

  session.Type("2+3");
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect(
      [&] { return session.Text(22, 31, 50) == "\u2561(A)nother / (Q)uit\u255E"; },
      "the calculation ended"));
  EXPECT_EQ(session.Text(7, 34, 47), "          2.00");
  EXPECT_EQ(session.Text(8, 33, 47), "+          3.00");
  EXPECT_EQ(session.Text(9, 33, 47), "=          5.00") << "the total under the 3";

  session.Type("q");
  ASSERT_TRUE(session.Expect([&] { return Cells(session) == mainScreen; },
                             "the main screen back as it was"));
  EXPECT_EQ(QuitWithF10(session), 0);
}

}  // namespace
}  // namespace veltrano::e2e
