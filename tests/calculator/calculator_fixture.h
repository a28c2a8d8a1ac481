// The fixture of the calculator's own tests: the scripted backend with a count
// of its wake-ups and a hook at a chosen tick or key, a console at the
// calculator's usual place (row 5, column 30, bright white on red) and a fresh
// directory for the tape. Helpers build a strip line (columns 33-50) as the
// screen shows it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "calculator/calculator.h"
#include "console/console.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/day_file_bytes.h"

namespace veltrano::testing {

inline constexpr int kTop = 5;
inline constexpr int kLeft = 30;
inline constexpr int kBottom = 22;
inline constexpr int kRight = 51;
inline constexpr int kStripAttribute = 0x4F;  // bright white on red
inline constexpr int kFieldAttribute = 112;
inline constexpr int kStripColumn = 33;       // where a line's operator stands
inline constexpr int kStripWidth = 18;        // columns 33-50
inline constexpr char kInfinity = '\xEC';

// Counts the waits that may block (a time limit other than 0): an idle wait
// that blocks between polls wakes once a tick at most. A program that polls
// without ever blocking would never move the clock; the call limit turns that
// hang into a failure.
class CountingTerminal : public ScriptedTerminal {
 public:
  int wakeUps = 0;
  // Runs once, at the first wait at or after `actionTick`.
  std::uint32_t actionTick = 0;
  std::function<void()> action;
  // Runs just before a key is handed over.
  std::function<void(int key)> beforeKey;

  std::optional<InputEvent> NextEvent(int timeoutTicks) override {
    if (++calls_ > kCallLimit) throw std::runtime_error("the program polls without blocking");
    if (timeoutTicks != 0) ++wakeUps;
    if (action && Ticks() >= actionTick) std::exchange(action, nullptr)();
    std::optional<InputEvent> event = ScriptedTerminal::NextEvent(timeoutTicks);
    if (event && event->kind == InputEvent::Kind::Key && beforeKey) beforeKey(event->key);
    return event;
  }

 private:
  static constexpr int kCallLimit = 100000;
  int calls_ = 0;
};

// A strip line as columns 33-50 show it: `op` in column 33 and `text` ending
// in column `end` (47, where numbers and totals end, unless a "%" form runs on).
inline std::string StripLine(char op, const std::string& text, int end = 47) {
  std::string line(kStripWidth, ' ');
  line[0] = op;
  line.replace(static_cast<std::size_t>(end - kStripColumn + 1) - text.size(), text.size(), text);
  return line;
}

class CalculatorTest : public ::testing::Test {
 protected:
  CalculatorTest() {
    terminal.beforeKey = [this](int key) {
      for (const auto& [when, check] : keyChecks_) {
        if (when == key) check();
      }
    };
  }

  // Runs `check` each time just before `key` is handed over (the calculator
  // puts the screen back when it quits, so its strip is read before Q or Esc).
  void AtKey(int key, std::function<void()> check) { keyChecks_.emplace_back(key, std::move(check)); }

  // Runs the calculator over the console; fails the test if the script runs
  // out before the user quits.
  void Calculate() {
    ASSERT_NO_THROW(RunCalculator(console, CalculatorPlacement{kTop, kLeft, 15, 4}, printer));
    EXPECT_TRUE(terminal.ScriptDone());
  }

  std::string Strip(int row) const { return console.screen.Text(row, kStripColumn, kStripWidth); }
  std::string TextAt(int row, int col, int length) const {
    return console.screen.Text(row, col, length);
  }

  CountingTerminal terminal;
  Console console{terminal};
  ScratchDirectory directory{"veltrano-calc"};
  std::filesystem::path tapeFile = directory.path() / "tape.txt";
  std::string printer = tapeFile.string();

 private:
  std::vector<std::pair<int, std::function<void()>>> keyChecks_;
};

}  // namespace veltrano::testing
