// The calculator as the main screen (F3) and the day editor (F4) open it
// through the session's calculator command: the screen under it back cell by cell
// after Q and after Esc, and a device fault's [A]bort that neither restarts
// the main screen nor lets go of the day being edited.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "calculator/calculator_command.h"
#include "console/key_codes.h"
#include "mainscreen/main_screen.h"
#include "tests/editor/editor_fixture.h"

namespace veltrano::testing {
namespace {

constexpr const char* kShownDay = "MON  Jan. 02, 1995";
constexpr int kTick = 0;  // in a list of keys: a tick in which nothing is typed

struct Case {
  const char* name;
  std::vector<int> keys;   // typed inside the calculator
  std::string totalShown;  // row 9, columns 34-47, before the way out
};

const std::vector<Case> kWaysOut = {
    {"Q", {'2', '+', '3', kKeyEnter, 'q'}, "          5.00"},
    {"Esc", {'2', '+', '3', '*', kKeyEsc}, "          5.00"},
};

bool SameCells(const Screen& one, const Screen& other) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      if (!(one.At(row, col) == other.At(row, col))) {
        ADD_FAILURE() << "cell " << row << "," << col << " differs";
        return false;
      }
    }
  }
  return true;
}

// Records the screen just before each of the keys it is told about.
class KeyMoments {
 public:
  KeyMoments(HookedTerminal& terminal, const Console& console) {
    terminal.beforeDelivery = [this, &console](const InputEvent& event) {
      if (event.kind == InputEvent::Kind::Key) shown_.push_back({event.key, console.screen});
    };
  }
  // The screen just before `key` was first handed over.
  const Screen& Before(int key) const {
    for (const auto& [delivered, screen] : shown_) {
      if (delivered == key) return screen;
    }
    throw std::logic_error("the key never came");
  }

 private:
  std::vector<std::pair<int, Screen>> shown_;
};

class CalculatorFromMainScreenTest : public MainScreenTest {
 protected:
  CalculatorFromMainScreenTest() {
    MouseReset(console);
    state.todayText = kPinnedText;
    state.currentDay = ParseDate("01-02-1995");
    state.sub.calculator = OpenCalculator;
    state.printerPath = (directory.path() / "tape.txt").string();
  }
};

TEST_F(CalculatorFromMainScreenTest, F3AndTheScreenBackAsItWas) {
  for (const Case& c : kWaysOut) {
    SCOPED_TRACE(c.name);
    KeyMoments moments(terminal, console);
    Press(kKeyF3);
    for (const int key : c.keys) terminal.Key(key);
    Press(kKeyF10);
    ASSERT_TRUE(RunUntilIdle(RedisplayMainScreen));
    const Screen& inside = moments.Before(c.keys.back());
    EXPECT_EQ(inside.Text(9, 34, 14), c.totalShown);
    EXPECT_EQ(inside.Text(5, 34, 14), "\xB5 Calculator \xC6");
    EXPECT_TRUE(SameCells(moments.Before(kKeyF10), moments.Before(kKeyF3)));
    EXPECT_EQ(moments.Before(kKeyF10).Text(25, 53, 18), kShownDay);
  }
}

TEST_F(CalculatorFromMainScreenTest, ADeviceFaultAbortStaysOnTheDayShown) {
  state.printerPath = "/dev/full";
  KeyMoments moments(terminal, console);
  Press(kKeyF3);
  terminal.Key(kKeyF7).Pause(1).Type("5+").Pause(1).Key('a').Type("3=").Key('q');
  Press(kKeyF10);
  ASSERT_TRUE(RunUntilIdle(RedisplayMainScreen));
  EXPECT_EQ(moments.Before('q').Text(9, 34, 14), "          8.00") << "the calculation went on";
  EXPECT_EQ(moments.Before(kKeyF10).Text(25, 53, 18), kShownDay) << "no restart on today";
  EXPECT_TRUE(SameCells(moments.Before(kKeyF10), moments.Before(kKeyF3)));
}

class CalculatorFromEditorTest : public EditorTest {
 protected:
  CalculatorFromEditorTest() {
    state.sub.calculator = OpenCalculator;
    state.printerPath = (directory.path() / "tape.txt").string();
  }

  // Types "ab" on the second line, opens the calculator, types `keys` there,
  // then "Z" on the line edited again and F10.
  void CalculateWhileEditing(const std::vector<int>& keys) {
    terminal.Key(kKeyDown).Type("ab").Key(kKeyF4);
    for (const int key : keys) key == kTick ? terminal.Pause(1) : terminal.Key(key);
    terminal.Pause(1).Type("Z").Key(kKeyF10);
    EditDay();
  }
};

TEST_F(CalculatorFromEditorTest, F4AndTheSameLineEditedAgain) {
  for (const Case& c : kWaysOut) {
    SCOPED_TRACE(c.name);
    KeyMoments moments(terminal, console);
    CalculateWhileEditing(c.keys);
    EXPECT_EQ(moments.Before(c.keys.back()).Text(9, 34, 14), c.totalShown);
    EXPECT_TRUE(SameCells(moments.Before('Z'), moments.Before(kKeyF4)));
    EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("ZB"));
  }
}

// Ins in the calculator leaves a block cursor, so the line is edited again in
// insert mode.
TEST_F(CalculatorFromEditorTest, InsInTheCalculatorMeansInsertInTheLine) {
  CalculateWhileEditing({kKeyIns, '5', kKeyEsc});
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("ZAB"));
}

TEST_F(CalculatorFromEditorTest, ADeviceFaultAbortKeepsTheDayAndItsMarker) {
  state.printerPath = "/dev/full";
  bool markerKept = false;
  BeforeKey('Z', [&] { markerKept = MarkerLeft(); });
  CalculateWhileEditing({kKeyF7, kTick, '5', '+', kTick, 'a', '3', '=', 'q'});
  EXPECT_TRUE(markerKept);
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("ZB")) << "the unsaved line was kept and saved";
  EXPECT_FALSE(MarkerLeft()) << "F10 lets go of the day";
}

}  // namespace
}  // namespace veltrano::testing
