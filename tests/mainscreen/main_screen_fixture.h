// The fixture of the main-screen tests: a fresh temporary directory as the
// data directory, the scripted backend, and the program-wide state with
// today pinned to 12-05-1994. Script steps are separated by a tick of pause,
// because every wait throws away what was typed ahead of it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/scripted_terminal.h"
#include "session/program_state.h"
#include "store/day_record.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::testing {

inline constexpr const char* kPinnedToday = "12-05-1994";
inline constexpr DayNumber kPinnedDay = 5453;  // 12-05-1994
inline constexpr const char* kPinnedText = "MON  Dec. 05, 1994";

// A scripted terminal that runs a hook just before it hands over an event, so a
// test can change the files between two key presses (another copy at work).
class HookedTerminal : public ScriptedTerminal {
 public:
  std::function<void(const InputEvent&)> beforeDelivery;

  std::optional<InputEvent> NextEvent(int timeoutTicks) override {
    std::optional<InputEvent> event = ScriptedTerminal::NextEvent(timeoutTicks);
    if (event && beforeDelivery) beforeDelivery(*event);
    return event;
  }
};

inline void TouchFile(const std::string& name) { std::ofstream(name).flush(); }

// Raw records, written byte by byte as vl.dat holds them (independent of the store).
inline void AppendRawRecord(const std::string& fileName, DayNumber day,
                            const std::vector<std::pair<int, std::string>>& slots) {
  std::string bytes(kRecordSize, ' ');
  bytes[0] = static_cast<char>(static_cast<std::uint16_t>(day) & 0xFF);
  bytes[1] = static_cast<char>(static_cast<std::uint16_t>(day) >> 8);
  for (const auto& [slot, text] : slots) bytes.replace(2 + kSlotWidth * (slot - 1), text.size(), text);
  std::ofstream(fileName, std::ios::binary | std::ios::app) << bytes;
}

// What a screen runs on: a scratch data directory, the scripted backend and
// the program-wide state over them.
struct ProgramWorld {
  ScratchDirectory directory;
  HookedTerminal terminal;
  Console console{terminal};
  DataDirectory data{directory.path().string()};
  ProgramState state{console, data};
};

class MainScreenTest : public ::testing::Test, protected ProgramWorld {
 protected:
  MainScreenTest() {
    state.systemDate = [] { return std::string(kPinnedToday); };
  }

  // One key or click, after a tick in which nothing happens.
  void Press(int key) { terminal.Pause(1).Key(key); }
  void ClickAt(int row, int col, int button = kButtonLeft) {
    terminal.Pause(1).Click(row, col, button);
  }

  // Runs `entry` until the user quits (true) or the script runs out (false).
  bool RunUntilIdle(const std::function<void(ProgramState&)>& entry) {
    try {
      entry(state);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }

  std::string TextAt(int row, int col, int length) const {
    return console.screen.Text(row, col, length);
  }
  int AttrAt(int row, int col) const { return console.screen.At(row, col).attr; }
  int CharAt(int row, int col) const { return console.screen.At(row, col).ch; }
};

}  // namespace veltrano::testing
