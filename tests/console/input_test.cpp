// The waits and the mouse pointer count on the scripted backend: type-ahead
// thrown away, held buttons not taken twice, two buttons counting as nothing,
// and everything still usable without a mouse.
#include "console/input.h"

#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "tests/console/scripted_console.h"

namespace veltrano {
namespace {

using InputTest = ScriptedConsole;

TEST_F(InputTest, WaitKeyThrowsAwayTypeAheadAndShowsTheModelFirst) {
  console.screen.At(4, 5).ch = 'M';
  terminal.Type("ab").Buttons(kButtonLeft, 6, 7).Pause(3).Key(kKeyF1);

  EXPECT_EQ(WaitKey(console), kKeyF1);
  EXPECT_EQ(terminal.Shown().At(4, 5).ch, 'M');
  EXPECT_TRUE(console.typedKeys.empty());
  // The button change among the discarded events still counts.
  EXPECT_EQ(console.buttons, kButtonLeft);
  EXPECT_EQ(console.pointerRow, 6);
  EXPECT_EQ(console.pointerCol, 7);
}

TEST_F(InputTest, PollKeyTakesWaitingKeysInOrderAndNeverWaits) {
  terminal.Type("xy").Pause(5).Key('z');
  EXPECT_EQ(PollKey(console), 'x');
  EXPECT_EQ(PollKey(console), 'y');
  EXPECT_EQ(PollKey(console), 0);
  EXPECT_EQ(terminal.Ticks(), 0u);
}

TEST_F(InputTest, WaitKeyOrClickReportsEachSingleButtonWithItsCell) {
  struct Case {
    int buttons;
    int code;
  };
  for (const Case& c : {Case{kButtonLeft, kClickLeft}, Case{kButtonRight, kClickRight},
                        Case{kButtonMiddle, kClickMiddle}}) {
    SCOPED_TRACE(c.code);
    ScriptedTerminal script;
    Console local(script);
    script.SetMouse(true);
    MouseReset(local);
    script.Pause(1).Buttons(c.buttons, 12, 34);
    const KeyOrClick pressed = WaitKeyOrClick(local);
    EXPECT_EQ(pressed.code, c.code);
    EXPECT_EQ(pressed.row, 12);
    EXPECT_EQ(pressed.col, 34);
  }
}

TEST_F(InputTest, WaitKeyOrClickDoesNotTakeAButtonStillHeld) {
  ResetMouse();
  // The left button goes down before the wait (type-ahead) and is held.
  terminal.Buttons(kButtonLeft, 3, 4).Pause(2).Buttons(0, 3, 4).Pause(1).Buttons(kButtonLeft, 7, 8);
  const KeyOrClick pressed = WaitKeyOrClick(console);
  EXPECT_EQ(pressed.code, kClickLeft);
  EXPECT_EQ(pressed.row, 7);
  EXPECT_EQ(pressed.col, 8);
  EXPECT_EQ(terminal.Ticks(), 3u);
}

TEST_F(InputTest, LeftAndRightTogetherReportNothingUntilOneIsReleased) {
  ResetMouse();
  terminal.Pause(1)
      .Buttons(kButtonLeft | kButtonRight, 4, 5)
      .Pause(4)
      .Buttons(kButtonRight, 4, 6);
  const KeyOrClick pressed = WaitKeyOrClick(console);
  EXPECT_EQ(pressed.code, kClickRight);
  EXPECT_EQ(pressed.col, 6);
  EXPECT_EQ(terminal.Ticks(), 5u);
}

TEST_F(InputTest, WaitKeyOrClickGivesNoCellForAKey) {
  ResetMouse();
  terminal.Key('q').Pause(1).Key(kKeyEsc).Buttons(kButtonLeft, 9, 9);
  const KeyOrClick pressed = WaitKeyOrClick(console);
  EXPECT_EQ(pressed.code, kKeyEsc);
  EXPECT_EQ(pressed.row, 0);
  EXPECT_EQ(pressed.col, 0);
}

TEST_F(InputTest, WaitKeyOrClickTakesAKeyTypedWhileAButtonIsReleased) {
  ResetMouse();
  terminal.Buttons(kButtonLeft, 1, 1).Pause(1).Key(kKeyF10).Buttons(0, 1, 1);
  EXPECT_EQ(WaitKeyOrClick(console).code, kKeyF10);
}

TEST_F(InputTest, WithoutAMouseClicksAreIgnoredAndMouseCallsReturnAtOnce) {
  ResetMouse(false);
  EXPECT_FALSE(console.mousePresent);
  terminal.Pause(1).Click(2, 2).Key(kKeyEnter);
  EXPECT_EQ(WaitKeyOrClick(console).code, kKeyEnter);

  console.buttons = kButtonLeft;  // whatever the terminal said, there is no mouse
  const int hides = console.pointerHides;
  MouseShow(console);
  MouseHide(console);
  WaitMouseRelease(console);  // a wait here would throw: the script is used up
  EXPECT_EQ(console.pointerHides, hides);
}

// A release that never comes (a terminal that reports presses only) holds
// nothing: a key ends the wait and is the next wait's answer, though that
// wait throws away the keys typed after it; the press is no click afterwards.
TEST_F(InputTest, AKeyEndsTheWaitForAReleaseThatNeverComes) {
  ResetMouse();
  terminal.Buttons(kButtonLeft, 5, 6);
  console.Pump(0);
  terminal.Pause(2).Key('k').Key('j').Pause(1).Key(kKeyF10);
  WaitMouseRelease(console);
  EXPECT_EQ(console.buttons, 0);
  EXPECT_EQ(terminal.Ticks(), 2u);
  EXPECT_EQ(WaitKeyOrClick(console).code, 'k');
  EXPECT_EQ(WaitKeyOrClick(console).code, kKeyF10) << "j was typed ahead";
}

TEST_F(InputTest, APressASecondOldWithoutItsReleaseCountsAsReleased) {
  ResetMouse();
  terminal.Pause(4).Buttons(kButtonRight, 5, 6);
  console.Pump(-1);
  terminal.Pause(40).Key('x');
  WaitMouseRelease(console);
  EXPECT_EQ(console.buttons, 0);
  EXPECT_EQ(terminal.Ticks(), 4u + 19u) << "a second and a little after the press";
  EXPECT_EQ(WaitKeyOrClick(console).code, 'x');

  // The same for a press held when WaitKeyOrClick starts; a click after it counts.
  terminal.Buttons(kButtonLeft, 7, 8).Pause(30).Buttons(kButtonLeft, 9, 10);
  const KeyOrClick pressed = WaitKeyOrClick(console);
  EXPECT_EQ(pressed.code, kClickLeft);
  EXPECT_EQ(pressed.row, 9);
  EXPECT_EQ(pressed.col, 10);
}

TEST_F(InputTest, MouseResetAnswersPresenceAndHidesThePointer) {
  terminal.SetMouse(true);
  EXPECT_TRUE(MouseReset(console));
  EXPECT_TRUE(console.mousePresent);
  EXPECT_GT(console.pointerHides, 0);

  terminal.SetMouse(false);
  EXPECT_FALSE(MouseReset(console));
  EXPECT_FALSE(console.mousePresent);
}

TEST_F(InputTest, PointerFollowsTheDriversCountingRule) {
  ResetMouse();
  struct Step {
    void (*call)(Console&);
    bool visibleAfter;
  };
  const Step steps[] = {
      {MouseShow, true},  {MouseShow, true},  // a show while visible changes nothing
      {MouseHide, false}, {MouseHide, false}, {MouseShow, false}, {MouseShow, true},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    step.call(console);
    EXPECT_EQ(console.pointerHides == 0, step.visibleAfter);
  }
  MouseReset(console);
  EXPECT_NE(console.pointerHides, 0) << "a reset hides the pointer again";
}

}  // namespace
}  // namespace veltrano
