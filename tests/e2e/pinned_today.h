// veltrano with its clock pinned to 12-05-1994 (a Monday) in a directory of the
// test's own, brought past its title screen to the main screen on today, or
// on into the day editor.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/veltrano_session.h"
#include "tests/e2e/vterm_harness.h"

namespace veltrano::e2e {

inline constexpr const char* kPinnedClock = "1994-12-05 10:00:00";
inline constexpr const char* kPinnedTodayText = "MON  Dec. 05, 1994";
inline constexpr const char* kPinnedTodayMarker = "5453.use";

inline LaunchOptions VeltranoOnPinnedToday(const std::filesystem::path& directory,
                                           const std::vector<std::string>& arguments = {}) {
  return Through({"faketime", kPinnedClock}, VeltranoIn(directory, arguments));
}

inline void PassTitleToToday(TerminalSession& session) {
  ASSERT_NO_FATAL_FAILURE(PassTitleToMainScreen(session));
  ASSERT_EQ(AppointmentDate(session), kPinnedTodayText) << "today is the pinned day";
}

inline void OpenTodayInEditor(TerminalSession& session) {
  ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
  ASSERT_NO_FATAL_FAILURE(OpenInEditor(session));
}

// A test on the pinned day in a directory of its own.
class PinnedTodayE2eTest : public VeltranoE2eTest {
 protected:
  LaunchOptions Options(const std::vector<std::string>& arguments = {}) const {
    return VeltranoOnPinnedToday(directory_, arguments);
  }
};

}  // namespace veltrano::e2e
