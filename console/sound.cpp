// The ten sound effects as one table, and a player for the part of the music
// macro notation the program's tune uses. Durations are counted in timer ticks
// of the terminal's clock; where the terminal has no tones, an effect or a tune
// is one bell and takes no time beyond the effect's first tick.
#include "console/sound.h"

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/terminal.h"

namespace veltrano {
namespace {

struct Effect {
  int ticksPerTone;
  std::vector<int> hertz;
};

const std::vector<Effect> kEffects = {
    {5, {100}},
    {5, {200}},
    {5, {400}},
    {5, {800}},
    {5, {1600}},
    {1, {659, 523, 659, 523}},
    {1, {300, 350, 400, 450, 500, 550, 600, 650, 700, 750}},
    {1, {1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700}},
    {1, {200, 400, 800, 1600, 3200, 6400}},
    {1, {220, 330, 440, 660, 880, 1319, 1760}},
};

constexpr int kErrorBeepFirst = 3;
constexpr int kErrorBeepSecond = 2;

// --- the tune ---------------------------------------------------------------

constexpr double kQuarterNotesPerMinute = 120.0;
constexpr double kSoundingShare = 7.0 / 8.0;
constexpr int kHighestNote = 84;
constexpr int kLongestLength = 64;
constexpr int kRestNote = 0;
// Note 46 is the A above middle C (note 37).
constexpr int kConcertANote = 46;
constexpr double kConcertAHertz = 440.0;

struct TuneNote {
  int number;  // 0 = rest, 1..84
  int length;  // 1 whole, 4 quarter, 16 sixteenth ...
};

int ReadNumber(std::string_view tune, std::size_t& at, int lowest, int highest) {
  const std::size_t start = at;
  int value = 0;
  while (at < tune.size() && std::isdigit(static_cast<unsigned char>(tune[at])) &&
         at - start < 3) {
    value = value * 10 + (tune[at] - '0');
    ++at;
  }
  if (at == start || value < lowest || value > highest) {
    throw std::invalid_argument("tune \"" + std::string(tune) + "\": bad number at position " +
                                std::to_string(start + 1));
  }
  return value;
}

// Understands L (note length), N (note number, N0 a rest) and blanks.
std::vector<TuneNote> ParseTune(std::string_view tune) {
  std::vector<TuneNote> notes;
  int length = 4;
  std::size_t at = 0;
  while (at < tune.size()) {
    const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(tune[at++])));
    if (command == ' ') continue;
    if (command == 'L') {
      length = ReadNumber(tune, at, 1, kLongestLength);
    } else if (command == 'N') {
      notes.push_back({ReadNumber(tune, at, kRestNote, kHighestNote), length});
    } else {
      throw std::invalid_argument("tune \"" + std::string(tune) + "\": unknown command '" +
                                  command + "' at position " + std::to_string(at));
    }
  }
  return notes;
}

int NoteHertz(int number) {
  return static_cast<int>(
      std::lround(kConcertAHertz * std::pow(2.0, (number - kConcertANote) / 12.0)));
}

double NoteTicks(int length) {
  const double wholeNoteSeconds = 4 * 60.0 / kQuarterNotesPerMinute;
  return wholeNoteSeconds / length * kTicksPerSecond;
}

// The terminal sleeps whole ticks; the tune keeps its exact time and sleeps to
// the nearest tick boundary of it, so rounding never accumulates over a tune.
class TuneClock {
 public:
  explicit TuneClock(Terminal& terminal) : terminal_(terminal) {}
  void SleepFor(double ticks) {
    exact_ += ticks;
    const long due = std::lround(exact_) - slept_;
    if (due > 0) terminal_.SleepTicks(static_cast<int>(due));
    slept_ += due > 0 ? due : 0;
  }

 private:
  Terminal& terminal_;
  double exact_ = 0;
  long slept_ = 0;
};

void PlayNotes(Terminal& terminal, const std::vector<TuneNote>& notes) {
  TuneClock clock(terminal);
  for (const TuneNote& note : notes) {
    const double ticks = NoteTicks(note.length);
    if (note.number == kRestNote) {
      clock.SleepFor(ticks);
      continue;
    }
    terminal.StartTone(NoteHertz(note.number));
    clock.SleepFor(ticks * kSoundingShare);
    terminal.StopTone();
    clock.SleepFor(ticks * (1 - kSoundingShare));
  }
}

}  // namespace

void PlayEffect(Console& console, int effect) {
  Terminal& terminal = console.terminal;
  terminal.SleepTicks(1);  // every effect starts on a tick change
  if (effect < 1 || effect > static_cast<int>(kEffects.size())) return;
  if (!terminal.CanPlayTones()) {
    terminal.Bell();
    return;
  }
  const Effect& played = kEffects[effect - 1];
  // The speaker stays on from one tone to the next; only the pitch changes.
  for (const int hertz : played.hertz) {
    terminal.StartTone(hertz);
    terminal.SleepTicks(played.ticksPerTone);
  }
  terminal.StopTone();
}

void PlayErrorBeep(Console& console) {
  PlayEffect(console, kErrorBeepFirst);
  PlayEffect(console, kErrorBeepSecond);
}

void PlayTune(Console& console, std::string_view tune) {
  const std::vector<TuneNote> notes = ParseTune(tune);
  Terminal& terminal = console.terminal;
  if (!terminal.CanPlayTones()) {
    terminal.Bell();
    return;
  }
  PlayNotes(terminal, notes);
}

}  // namespace veltrano
