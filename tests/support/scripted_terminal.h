// The scripted backend for tests: a queue of keys, clicks, button changes and
// pauses; a virtual tick clock that advances only when the program waits; a log
// of tones and bells; the last screen shown. When the program waits with the
// script used up, it throws ScriptExhausted, so a test can never hang.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace veltrano {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the test script has run out") {}
};

struct ToneRecord {
  int hertz;          // 0 = speaker off
  std::uint32_t tick;  // when it started
};

class ScriptedTerminal : public Terminal {
 public:
  // Script building; each returns *this so steps chain.
  ScriptedTerminal& Key(int code);
  ScriptedTerminal& Type(std::string_view text);  // one Key per character
  ScriptedTerminal& Buttons(int buttons, int row, int col);  // button state change
  ScriptedTerminal& Click(int row, int col, int button = kButtonLeft);  // press, release
  ScriptedTerminal& Pause(int ticks);  // the user does nothing for `ticks` ticks
  // The user resizes the window: events after this step come unseen while it
  // is under 80 x 25.
  ScriptedTerminal& WindowSize(int rows, int cols);

  void SetMouse(bool present) { hasMouse_ = present; }
  void SetColours(bool colours) { hasColours_ = colours; }
  bool ScriptDone() const { return script_.empty(); }

  // What the program did.
  const Screen& Shown() const { return shown_; }
  // What the last Show said keys do while the window is too small.
  UnseenKeys ShownUnseenKeys() const { return shownUnseenKeys_; }
  int ShowCount() const { return showCount_; }
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  int Bells() const { return bells_; }
  // The frequencies of the tones started so far (0 entries left out).
  std::vector<int> ToneFrequencies() const;
  void ClearTones() { tones_.clear(); }

  void Show(const Screen& screen, UnseenKeys unseenKeys) override;
  std::optional<InputEvent> NextEvent(int timeoutTicks) override;
  void SleepTicks(int ticks) override;
  std::uint32_t Ticks() override { return ticks_; }
  bool HasMouse() override { return hasMouse_; }
  bool HasColours() override { return hasColours_; }
  bool CanPlayTones() override { return true; }
  void StartTone(int hertz) override;
  void StopTone() override;
  void Bell() override { ++bells_; }

 private:
  struct Step {
    bool pause = false;
    int pauseTicks = 0;
    bool resize = false;
    bool tooSmall = false;  // resize: the window's new size is under 80 x 25
    InputEvent event;
  };
  // Takes the resizes at the head of the script (they take no time).
  void TakeResizes();
  std::deque<Step> script_;
  Screen shown_;
  UnseenKeys shownUnseenKeys_ = UnseenKeys::HeldBack;
  bool tooSmall_ = false;
  int showCount_ = 0;
  std::vector<ToneRecord> tones_;
  int bells_ = 0;
  std::uint32_t ticks_ = 0;
  bool hasMouse_ = true;
  bool hasColours_ = true;
};

}  // namespace veltrano
