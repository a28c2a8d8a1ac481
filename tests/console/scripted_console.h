// A console over the scripted backend, for the console layer's own tests:
// the test writes the script on `terminal`, then runs a wait on `console`.
#pragma once

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/input.h"
#include "tests/support/scripted_terminal.h"

namespace veltrano {

class ScriptedConsole : public ::testing::Test {
 protected:
  // Runs MouseReset as the main screen does, with or without a mouse.
  void ResetMouse(bool present = true) {
    terminal.SetMouse(present);
    MouseReset(console);
  }

  ScriptedTerminal terminal;
  Console console{terminal};
};

}  // namespace veltrano
