// A turn of the mouse wheel in the real veltrano: terminals report it as a
// press of buttons 4 and 5 with no release. It must count as no click at all:
// over the appointment lines it opens no day, and it leaves no button "down",
// which would make the next wait for a release hang and swallow the next click.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/vterm_harness.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

constexpr const char* kToday = "MON  Dec. 05, 1994";
constexpr const char* kMarker = "5453.use";  // 12-05-1994
constexpr int kWheelUp = 4;
constexpr int kWheelDown = 5;

class MouseWheelE2eTest : public ::testing::Test {
 protected:
  LaunchOptions Options() const {
    LaunchOptions options;
    options.argv = {"faketime", "1994-12-05 10:00:00", VELTRANO_BINARY};
    options.workingDirectory = directory_.string();
    return options;
  }

  testing::ScratchDirectory scratch_{"veltrano-wheel-e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
};

TEST_F(MouseWheelE2eTest, AWheelTurnIsNoClickAndTheNextClickStillActs) {
  TerminalSession session(Options());
  ASSERT_TRUE(session.ExpectText("V E L T R A N O"));
  session.Type("x");
  ASSERT_TRUE(session.Expect([&] { return session.Text(25, 53, 70) == kToday; },
                             "the main screen on today"));
  ASSERT_TRUE(session.Expect([&] { return session.MouseMode() != VTERM_PROP_MOUSE_NONE; },
                             "mouse reports switched on"));

  // Over an appointment line, where a click of any button opens the day.
  session.MouseMove(15, 40);
  for (const int wheel : {kWheelUp, kWheelDown, kWheelUp}) {
    session.MouseButton(wheel, true);
    session.MouseButton(wheel, false);
  }
  // A key after the wheel is taken at once: the screen still waits for commands.
  session.Press(VTERM_KEY_RIGHT);
  ASSERT_TRUE(session.ExpectText("TUE  Dec. 06, 1994"));
  EXPECT_FALSE(session.ScreenContains("F10/Save")) << "the wheel opened the day";
  EXPECT_FALSE(std::filesystem::exists(directory_ / "5454.use"));

  session.Press(VTERM_KEY_LEFT);
  ASSERT_TRUE(
      session.Expect([&] { return session.Text(25, 53, 70) == kToday; }, "back on today"));
  // A real click on the same line opens the day: no press was left held.
  session.MouseButton(1, true);
  session.MouseButton(1, false);
  ASSERT_TRUE(session.ExpectText("F10/Save"));
  EXPECT_TRUE(std::filesystem::exists(directory_ / kMarker));

  // In the editor too the wheel leaves the line editor typing.
  session.MouseButton(kWheelDown, true);
  session.MouseButton(kWheelDown, false);
  session.Type("w");
  ASSERT_TRUE(session.Expect([&] { return session.Text(11, 12, 20) == "W        "; },
                             "only the letter typed on the line"));
  session.Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
  EXPECT_FALSE(std::filesystem::exists(directory_ / kMarker));
}

}  // namespace
}  // namespace veltrano::e2e
