/*
 * Starts the program in a pseudo-terminal, leaves its title with a key, presses and releases the
 * left button twice at row 4, column 48, and prints row 25. The always-false conditions keep
 * output flowing for 300 ms after each step.
 */
#include <gtest/gtest.h>
#include "tests/e2e/vterm_harness.h"
using namespace veltrano::e2e;
TEST(Dbg, Mouse) {
  LaunchOptions o; o.argv = {VELTRANO_BINARY}; o.workingDirectory = "/tmp/vtry";
  TerminalSession s(o);
  ASSERT_TRUE(s.ExpectText("V E L T R A N O"));
  s.Type("x");
  ASSERT_TRUE(s.ExpectText("Appt. Date: "));
  s.MouseMove(4, 48); s.MouseButton(1, true); 
  s.Expect([&] { return false; }, "x", std::chrono::milliseconds(300));
  s.MouseButton(1, false);
  s.Expect([&] { return false; }, "x", std::chrono::milliseconds(300));
  s.MouseMove(4, 48); s.MouseButton(1, true); 
  s.Expect([&] { return false; }, "x", std::chrono::milliseconds(300));
  s.MouseButton(1, false);
  s.Expect([&] { return false; }, "x", std::chrono::milliseconds(300));
  printf("%s\n", s.Text(25).c_str());
}
