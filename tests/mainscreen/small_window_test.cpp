// A too-small window at start-up and on the main screen: the title screen
// holds every key back (Esc too: the user cannot see what it passes), while
// the main screen, where nothing typed can be lost, lets Esc quit.
#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "mainscreen/startup.h"
#include "tests/mainscreen/main_screen_fixture.h"

namespace veltrano::testing {
namespace {

using SmallWindowStartTest = MainScreenTest;

TEST_F(SmallWindowStartTest, TheTitleHoldsEscBackAndTheMainScreenLetsItQuit) {
  terminal.WindowSize(24, 80);
  Press(kKeyEsc);
  Press('x');
  EXPECT_FALSE(RunUntilIdle(StartVeltrano));
  EXPECT_EQ(TextAt(6, 35, 12), "Version 4.00") << "still the title screen";
  EXPECT_EQ(terminal.ShownUnseenKeys(), UnseenKeys::HeldBack);

  bool edited = false;
  state.sub.editDay = [&](ProgramState&) { edited = true; };
  terminal.WindowSize(25, 80);
  Press(' ');
  terminal.WindowSize(24, 80);
  Press(kKeyEnter);
  Press(kKeyEsc);
  EXPECT_TRUE(RunUntilIdle(StartVeltrano)) << "Esc quit the main screen";
  EXPECT_FALSE(edited) << "Enter was held back";
}

}  // namespace
}  // namespace veltrano::testing
