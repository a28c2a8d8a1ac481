// The too-small-window rule in the console's waits: what arrives while the
// window cannot show the screen is held back (a click is no press), Esc passes
// only where a wait lets it quit, and the terminal is told which of the two
// holds, so its message can say what a key will do.
#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "tests/console/scripted_console.h"

namespace veltrano {
namespace {

using UnseenKeysTest = ScriptedConsole;

TEST_F(UnseenKeysTest, KeysWhileTheWindowIsTooSmallAreHeldBackEscIncluded) {
  // Each step after a tick: a wait first throws away what was typed ahead.
  terminal.WindowSize(20, 70).Pause(1).Type("ab").Key(kKeyEsc).Key(kKeyF10);
  terminal.WindowSize(25, 80).Pause(1).Key('c');
  EXPECT_EQ(WaitKey(console), 'c');
  EXPECT_EQ(terminal.ShownUnseenKeys(), UnseenKeys::HeldBack);
}

TEST_F(UnseenKeysTest, EscQuitsWhileUnseenOnlyWhereTheWaitAllowsIt) {
  terminal.WindowSize(24, 80).Pause(1).Type("q").Key(kKeyEsc);
  {
    const EscQuitsWhileUnseen escQuits(console);
    EXPECT_EQ(WaitKey(console), kKeyEsc);
    EXPECT_EQ(terminal.ShownUnseenKeys(), UnseenKeys::EscQuits);
  }
  EXPECT_EQ(console.unseenKeys, UnseenKeys::HeldBack) << "the next wait holds Esc back again";
  terminal.Pause(1).Key(kKeyEsc).WindowSize(25, 80).Key(kKeyEnter);
  EXPECT_EQ(WaitKey(console), kKeyEnter);
}

TEST_F(UnseenKeysTest, AClickOnATooSmallWindowIsNoPressAndLetsGoOfAnEarlierOne) {
  ResetMouse();
  terminal.Buttons(kButtonLeft, 3, 4).WindowSize(20, 60).Buttons(kButtonLeft, 5, 6);
  while (!terminal.ScriptDone()) console.Pump(0);
  EXPECT_EQ(console.buttons, 0);
  terminal.WindowSize(25, 80).Pause(1).Click(7, 8);
  const KeyOrClick pressed = WaitKeyOrClick(console);
  EXPECT_EQ(pressed.code, kClickLeft);
  EXPECT_EQ(pressed.row, 7);
  EXPECT_EQ(pressed.col, 8);
}

}  // namespace
}  // namespace veltrano
