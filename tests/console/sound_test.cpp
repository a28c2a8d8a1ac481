// Effects and the tune on the scripted backend's tone log: pitches, lengths in
// ticks, the speaker left on between an effect's tones, and the bell where a
// terminal has no tones.
#include "console/sound.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/support/scripted_terminal.h"

namespace veltrano {
namespace {

// The tests play effects and tunes through a Console and compare the terminal's log of tones,
// where a record of 0 hertz means the speaker was switched off. Ticks come from the scripted
// clock, so start times are exact. NoToneTerminal changes only the answer to CanPlayTones, and the
// sound code must then turn to the bell, while the inherited logs still show what was called.
class NoToneTerminal : public ScriptedTerminal {
 public:
  bool CanPlayTones() override { return false; }
};

class SoundTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal;
  Console console{terminal};
};

TEST_F(SoundTest, EffectsOutsideOneToTenAreSilentAndTakeAtMostATick) {
  for (const int effect : {0, 11, -3}) {
    SCOPED_TRACE(effect);
    // The clock runs on from one effect to the next, so the time taken is a difference and not a
    // reading.
    const std::uint32_t before = terminal.Ticks();
    PlayEffect(console, effect);
    EXPECT_LE(terminal.Ticks() - before, 1u);
    EXPECT_TRUE(terminal.Tones().empty());
  }
}

TEST_F(SoundTest, ErrorBeepIs400Then200FiveTicksEach) {
  PlayErrorBeep(console);
  const std::vector<ToneRecord>& tones = terminal.Tones();
  ASSERT_EQ(tones.size(), 4u);
  // The first tone starts one tick after the call. Unlike the numbered effects, the beep switches
  // off between its tones: 400 sounds from tick 1 to 6, then 200 from 7 to 12.
  const ToneRecord expected[] = {{400, 1}, {0, 6}, {200, 7}, {0, 12}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tones[i].hertz, expected[i].hertz);
    EXPECT_EQ(tones[i].tick, expected[i].tick);
  }
}

TEST_F(SoundTest, EveryEffectPlaysItsTonesBackToBackThenSwitchesOff) {
  struct Case {
    int effect;
    std::vector<int> hertz;
    std::uint32_t ticksEach;
  };
  const Case cases[] = {
      {1, {100}, 5},
      {2, {200}, 5},
      {3, {400}, 5},
      {4, {800}, 5},
      {5, {1600}, 5},
      {6, {659, 523, 659, 523}, 1},
      {7, {300, 350, 400, 450, 500, 550, 600, 650, 700, 750}, 1},
      {8, {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700}, 1},
      {9, {200, 400, 800, 1600, 3200, 6400}, 1},
      {10, {220, 330, 440, 660, 880, 1319, 1760}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    // Only the log is emptied here; the clock keeps its value, hence the start tick taken below.
    terminal.ClearTones();
    const std::uint32_t start = terminal.Ticks();
    PlayEffect(console, c.effect);
    const std::vector<ToneRecord>& tones = terminal.Tones();
    ASSERT_EQ(tones.size(), c.hertz.size() + 1);
    for (std::size_t i = 0; i < c.hertz.size(); ++i) {
      EXPECT_EQ(tones[i].hertz, c.hertz[i]) << "tone " << i;
      // Effect 6 has four tones of one tick each, so they begin at start + 1 to start + 4 and the
      // switch-off comes at start + 5. No 0 hertz record may stand between them.
      EXPECT_EQ(tones[i].tick, start + 1 + i * c.ticksEach) << "tone " << i;
    }
    EXPECT_EQ(tones.back().hertz, 0);
    EXPECT_EQ(tones.back().tick, start + 1 + c.hertz.size() * c.ticksEach);
  }
}

TEST_F(SoundTest, TheCalculatorTunePlaysTwoSixteenthNotes) {
  PlayTune(console, "L16N40N36");
  EXPECT_EQ(terminal.ToneFrequencies(), (std::vector<int>{311, 247}));
  const std::vector<ToneRecord>& tones = terminal.Tones();
  ASSERT_EQ(tones.size(), 4u);
  // An eighth of a second is 2.275 ticks, 7/8 of it sounding.
  EXPECT_EQ(tones[0].tick, 0u);
  // The note sounds for 7/8 of 2.275, or 1.99 ticks, which rounds to 2. The second starts at
  // 2.275, also 2, and stops at 4.27, so at 4.
  EXPECT_EQ(tones[1].tick, 2u);
  EXPECT_EQ(tones[2].tick, 2u);
  EXPECT_EQ(tones[3].tick, 4u);
  EXPECT_EQ(terminal.Ticks(), 5u);  // 4.55 ticks in all
}

TEST_F(SoundTest, TuneTimingDoesNotDriftOverManyShortNotes) {
  // Eight sixteenth notes are one second: 18.2 ticks, not 8 x a rounded note.
  PlayTune(console, "L16N37N37N37N37N37N37N37N37");
  EXPECT_EQ(terminal.Ticks(), 18u);
  EXPECT_EQ(terminal.ToneFrequencies(), std::vector<int>(8, 262));
}

TEST_F(SoundTest, TuneDefaultsToQuarterNotesAndN0Rests) {
  PlayTune(console, "N0N49");  // a quarter rest (9.1 ticks), then the C above middle C
  // The rest leaves no record; the two are the note's start and its end.
  ASSERT_EQ(terminal.Tones().size(), 2u);
  EXPECT_EQ(terminal.Tones()[0].hertz, 523);
  EXPECT_EQ(terminal.Tones()[0].tick, 9u);
  EXPECT_EQ(terminal.Ticks(), 18u);
}

TEST_F(SoundTest, MalformedTunesAreRefusedBeforeAnySound) {
  for (const char* tune : {"L16X40", "N85", "L0N1", "N", "L65N1"}) {
    SCOPED_TRACE(tune);
    EXPECT_THROW(PlayTune(console, tune), std::invalid_argument);
    EXPECT_TRUE(terminal.Tones().empty());
  }
}

TEST(SoundWithoutTones, AnEffectOrTheTuneIsOneBell) {
  NoToneTerminal terminal;
  Console console(terminal);
  PlayEffect(console, 3);
  EXPECT_EQ(terminal.Bells(), 1);
  // Effect 0 is silent on a terminal with tones, so it must not ring here either.
  PlayEffect(console, 0);
  EXPECT_EQ(terminal.Bells(), 1);
  PlayTune(console, "L16N40N36");
  EXPECT_EQ(terminal.Bells(), 2);
  EXPECT_TRUE(terminal.Tones().empty());
}

}  // namespace
}  // namespace veltrano
