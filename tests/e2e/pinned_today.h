// What end-to-end tests of veltrano share: the program with its clock pinned
// to 12-05-1994 (a Monday) in a directory of the test's own, brought past its
// title screen to the main screen on today, or on into the day editor.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {

inline constexpr const char* kPinnedClock = "1994-12-05 10:00:00";
inline constexpr const char* kPinnedTodayText = "MON  Dec. 05, 1994";
inline constexpr const char* kPinnedTodayMarker = "5453.use";

inline LaunchOptions VeltranoOnPinnedToday(const std::filesystem::path& directory) {
  LaunchOptions options;
  options.argv = {"faketime", kPinnedClock, VELTRANO_BINARY};
  options.workingDirectory = directory.string();
  return options;
}

inline void PassTitleToToday(TerminalSession& session) {
  ASSERT_TRUE(session.ExpectText("V E L T R A N O"));
  session.Type("x");
  ASSERT_TRUE(session.ExpectText(kPinnedTodayText));
  ASSERT_TRUE(session.ExpectText("F10/Quit"));
}

inline void OpenTodayInEditor(TerminalSession& session) {
  PassTitleToToday(session);
  if (::testing::Test::HasFatalFailure()) return;
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.ExpectText("F10/Save"));
}

}  // namespace veltrano::e2e
