// The scripted backend itself: how pauses meet time limits, when it throws,
// and what it records, since every screen test leans on these rules.
#include "tests/support/scripted_terminal.h"

#include <gtest/gtest.h>

#include "console/key_codes.h"

namespace veltrano {
namespace {

// A ScriptedTerminal is filled with pauses and input, then NextEvent, SleepTicks, the tone calls
// and Show are made on it as a console would make them. Its clock moves only through waits and
// sleeps, so tick counts can be compared exactly. NextEvent takes a limit in ticks, where 0 only
// looks and -1 waits without limit.
TEST(ScriptedTerminal, PauseIsUsedUpByWaitsUpToTheirLimits) {
  ScriptedTerminal terminal;
  terminal.Pause(5).Key('a');

  // This wait takes 3 of the 5 ticks and leaves 2 in the script, which is why the unlimited wait
  // below gets its key at tick 5 and not at 8.
  EXPECT_FALSE(terminal.NextEvent(3).has_value());
  EXPECT_EQ(terminal.Ticks(), 3u);
  EXPECT_FALSE(terminal.NextEvent(0).has_value()) << "a limit of 0 must not wait out a pause";
  EXPECT_EQ(terminal.Ticks(), 3u);

  const auto event = terminal.NextEvent(-1);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->key, 'a');
  EXPECT_EQ(terminal.Ticks(), 5u);
  EXPECT_TRUE(terminal.ScriptDone());
}

TEST(ScriptedTerminal, WaitingOnAnEmptyScriptThrowsButLookingDoesNot) {
  ScriptedTerminal terminal;
  EXPECT_FALSE(terminal.NextEvent(0).has_value());
  EXPECT_THROW(terminal.NextEvent(1), ScriptExhausted);
  EXPECT_THROW(terminal.NextEvent(-1), ScriptExhausted);
}

TEST(ScriptedTerminal, ScriptEndingInAPauseTimesOutOnceThenThrows) {
  ScriptedTerminal terminal;
  terminal.Pause(2);
  EXPECT_FALSE(terminal.NextEvent(5).has_value());
  // The timed-out wait lasts its full limit of 5 ticks, though the pause held only 2.
  EXPECT_EQ(terminal.Ticks(), 5u);
  EXPECT_THROW(terminal.NextEvent(5), ScriptExhausted);

  ScriptedTerminal unlimited;
  unlimited.Pause(2);
  // With no limit there is no timeout to report, so running out of script inside the wait throws
  // at once.
  EXPECT_THROW(unlimited.NextEvent(-1), ScriptExhausted);
}

TEST(ScriptedTerminal, SleepingMovesTheClockButLeavesTheScript) {
  ScriptedTerminal terminal;
  terminal.Key(kKeyEsc);
  terminal.SleepTicks(4);
  EXPECT_EQ(terminal.Ticks(), 4u);
  const auto event = terminal.NextEvent(0);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->key, kKeyEsc);
}

TEST(ScriptedTerminal, ClickIsAPressThenARelease) {
  ScriptedTerminal terminal;
  terminal.Click(7, 9, kButtonRight);
  const auto press = terminal.NextEvent(0);
  const auto release = terminal.NextEvent(0);
  ASSERT_TRUE(press && release);
  EXPECT_EQ(press->kind, InputEvent::Kind::Mouse);
  EXPECT_EQ(press->buttons, kButtonRight);
  EXPECT_EQ(release->buttons, 0);
  EXPECT_EQ(release->row, 7);
  EXPECT_EQ(release->col, 9);
}

TEST(ScriptedTerminal, TypeGivesCodePageBytesAsPositiveCodes) {
  ScriptedTerminal terminal;
  terminal.Type("A\x81");
  EXPECT_EQ(terminal.NextEvent(0)->key, 'A');
  // Where char is signed, the byte 0x81 reads as -127; the key must come out as 129.
  EXPECT_EQ(terminal.NextEvent(0)->key, 0x81);
}

TEST(ScriptedTerminal, RecordsTonesWithTheirTicksAndTheScreensShown) {
  ScriptedTerminal terminal;
  terminal.StartTone(440);
  terminal.SleepTicks(2);
  terminal.StopTone();
  ASSERT_EQ(terminal.Tones().size(), 2u);
  EXPECT_EQ(terminal.Tones()[0].tick, 0u);
  EXPECT_EQ(terminal.Tones()[1].hertz, 0);
  EXPECT_EQ(terminal.Tones()[1].tick, 2u);
  // The closing record has 0 hertz, and ToneFrequencies leaves it out.
  EXPECT_EQ(terminal.ToneFrequencies(), std::vector<int>{440});

  Screen screen;
  screen.At(2, 3).ch = 'Q';
  terminal.Show(screen, UnseenKeys::HeldBack);
  screen.At(2, 3).ch = 'R';
  EXPECT_EQ(terminal.Shown().At(2, 3).ch, 'Q') << "Show must copy, not refer";
  EXPECT_EQ(terminal.ShowCount(), 1);
}

}  // namespace
}  // namespace veltrano
