// The backend interface: what a real terminal (or a test script) offers the
// console layer. It shows the screen model, delivers input events in the
// program's key codes, keeps the tick clock (18.2 per second) and makes sound.
#pragma once

#include <cstdint>
#include <optional>

#include "console/screen.h"

namespace veltrano {

// The tick clock's rate, the PC timer's: every wait and every note counts in it.
inline constexpr double kTicksPerSecond = 18.2;

inline constexpr int kButtonLeft = 1;
inline constexpr int kButtonRight = 2;
inline constexpr int kButtonMiddle = 4;

struct InputEvent {
  enum class Kind { Key, Mouse };
  Kind kind = Kind::Key;
  int key = 0;      // Key: the program's key code (console/key_codes.h)
  int buttons = 0;  // Mouse: the buttons down after this change (kButton* bits)
  int row = 0;      // Mouse: the pointer's cell, 1-based
  int col = 0;
  // It came while the window was too small to show the screen, so the user
  // could not see what it would do.
  bool unseen = false;
};

// What a key does while the window is too small: nothing, or (only where
// nothing typed can be lost, the main screen) Esc still quits.
enum class UnseenKeys { HeldBack, EscQuits };

// Thrown out of a wait when the session ends (a hang-up, or any terminating
// signal that can be caught; `signal` says which): the program unwinds,
// releases its marker and restores the terminal.
struct TerminationRequested {
  int signal = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Presents the model; a backend sends only what changed. While the window is
  // too small it says so instead, and what keys do meanwhile.
  virtual void Show(const Screen& screen, UnseenKeys unseenKeys) = 0;
  // The next input event, waiting at most `timeoutTicks` ticks (negative: no
  // limit). Empty on time-out. Never spins.
  virtual std::optional<InputEvent> NextEvent(int timeoutTicks) = 0;
  // Sleeps `ticks` ticks without taking any input.
  virtual void SleepTicks(int ticks) = 0;
  virtual std::uint32_t Ticks() = 0;

  virtual bool HasMouse() = 0;
  virtual bool HasColours() = 0;

  // True where real tones can be made; otherwise Bell() stands for a whole effect.
  virtual bool CanPlayTones() = 0;
  virtual void StartTone(int hertz) = 0;
  virtual void StopTone() = 0;
  virtual void Bell() = 0;
};

}  // namespace veltrano
