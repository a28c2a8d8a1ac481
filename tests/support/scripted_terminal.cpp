// The scripted backend: plays a queue of input steps against a virtual tick
// clock. The clock moves only when the program waits (a pause in the script is
// used up by waits, up to their time limits) or sleeps. Any wait that may take
// time (time limit not 0) finds the script used up, bounded or not, and throws
// ScriptExhausted: so a test that forgets a step fails instead of hanging, even
// in a loop that polls with short time limits.
#include "tests/support/scripted_terminal.h"

#include <algorithm>

namespace veltrano {

namespace {

InputEvent KeyEvent(int code) {
  InputEvent event;
  event.kind = InputEvent::Kind::Key;
  event.key = code;
  return event;
}

InputEvent MouseEvent(int buttons, int row, int col) {
  InputEvent event;
  event.kind = InputEvent::Kind::Mouse;
  event.buttons = buttons;
  event.row = row;
  event.col = col;
  return event;
}

}  // namespace

ScriptedTerminal& ScriptedTerminal::Key(int code) {
  script_.push_back({.event = KeyEvent(code)});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Type(std::string_view text) {
  for (const char c : text) Key(static_cast<unsigned char>(c));
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Buttons(int buttons, int row, int col) {
  script_.push_back({.event = MouseEvent(buttons, row, col)});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::Click(int row, int col, int button) {
  return Buttons(button, row, col).Buttons(0, row, col);
}

// A pause of no time is no step at all, so a time limit of 0 never meets one.
ScriptedTerminal& ScriptedTerminal::Pause(int ticks) {
  if (ticks > 0) script_.push_back({.pause = true, .pauseTicks = ticks, .event = {}});
  return *this;
}

ScriptedTerminal& ScriptedTerminal::WindowSize(int rows, int cols) {
  script_.push_back(
      {.resize = true, .tooSmall = rows < Screen::kRows || cols < Screen::kCols, .event = {}});
  return *this;
}

void ScriptedTerminal::TakeResizes() {
  while (!script_.empty() && script_.front().resize) {
    tooSmall_ = script_.front().tooSmall;
    script_.pop_front();
  }
}

std::vector<int> ScriptedTerminal::ToneFrequencies() const {
  std::vector<int> hertz;
  for (const ToneRecord& tone : tones_) {
    if (tone.hertz != 0) hertz.push_back(tone.hertz);
  }
  return hertz;
}

void ScriptedTerminal::Show(const Screen& screen, UnseenKeys unseenKeys) {
  shown_ = screen;
  shownUnseenKeys_ = unseenKeys;
  ++showCount_;
}

std::optional<InputEvent> ScriptedTerminal::NextEvent(int timeoutTicks) {
  TakeResizes();
  if (timeoutTicks != 0 && script_.empty()) throw ScriptExhausted();
  const bool unlimited = timeoutTicks < 0;
  int left = timeoutTicks;
  while (!script_.empty() && script_.front().pause) {
    Step& pause = script_.front();
    const int used = unlimited ? pause.pauseTicks : std::min(left, pause.pauseTicks);
    ticks_ += used;
    left -= used;
    pause.pauseTicks -= used;
    if (pause.pauseTicks > 0) return std::nullopt;  // timed out inside the pause
    script_.pop_front();
    TakeResizes();
  }
  if (script_.empty()) {
    if (unlimited) throw ScriptExhausted();
    ticks_ += left;  // the rest of the wait passes with nothing to deliver
    return std::nullopt;
  }
  InputEvent event = script_.front().event;
  event.unseen = tooSmall_;
  script_.pop_front();
  return event;
}

void ScriptedTerminal::SleepTicks(int ticks) {
  if (ticks > 0) ticks_ += ticks;
}

void ScriptedTerminal::StartTone(int hertz) { tones_.push_back({hertz, ticks_}); }

void ScriptedTerminal::StopTone() { tones_.push_back({0, ticks_}); }

}  // namespace veltrano
