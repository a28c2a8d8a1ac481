// What end-to-end tests of the real veltrano share, whatever its clock: its
// launch in a directory of the test's own (through a prefix such as prlimit or
// setpriv where a test needs one), the title screen passed, the main screen on
// today waited for, the day editor opened, and F10 quitting.
// Invariant: each step that leads to a screen waits for it and fails fatally
// when it does not come, so a test goes on only from where it expects.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/vterm_harness.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {

// Quits the main screen, saves in the day editor.
inline constexpr VTermKey kF10 = FunctionKey(10);

// `binary` with `arguments`, run in `directory`.
inline LaunchOptions ProgramIn(const std::filesystem::path& directory, const std::string& binary,
                               const std::vector<std::string>& arguments = {}) {
  LaunchOptions options;
  options.argv = {binary};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.workingDirectory = directory.string();
  return options;
}

// veltrano on the real clock.
inline LaunchOptions VeltranoIn(const std::filesystem::path& directory,
                                const std::vector<std::string>& arguments = {}) {
  return ProgramIn(directory, VELTRANO_BINARY, arguments);
}

// The same launch run by `prefix`, a program that runs the rest of the command line.
inline LaunchOptions Through(const std::vector<std::string>& prefix, LaunchOptions options) {
  options.argv.insert(options.argv.begin(), prefix.begin(), prefix.end());
  return options;
}

// Row 25: the date of today, then the date of the day the main screen shows.
inline std::string TodayDate(const TerminalSession& session) { return session.Text(25, 15, 32); }
inline std::string AppointmentDate(const TerminalSession& session) { return session.Text(25, 53, 70); }

// The main screen painted on today. Row 25 reaches the terminal last in
// every update, so its two dates alike mean the whole screen is there.
inline bool OnTheMainScreenOnToday(const TerminalSession& session) {
  const std::string today = TodayDate(session);
  return today.find_first_not_of(' ') != std::string::npos && AppointmentDate(session) == today &&
         session.ScreenContains("F10/Quit");
}

// Past the title screen with a key.
inline void PassTitle(TerminalSession& session) {
  ASSERT_TRUE(session.ExpectText("V E L T R A N O"));
  session.Type("x");
}

inline void PassTitleToMainScreen(TerminalSession& session) {
  ASSERT_NO_FATAL_FAILURE(PassTitle(session));
  ASSERT_TRUE(session.Expect([&] { return OnTheMainScreenOnToday(session); }, "the main screen on today"));
}

// Enter on the main screen: the day it shows, in the editor.
inline void OpenInEditor(TerminalSession& session) {
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.ExpectText("F10/Save"));
}

// The main screen throws away keys typed while it repaints (type-ahead), so
// a key there is pressed again until the screen answers.
inline ::testing::AssertionResult PressUntil(TerminalSession& session, VTermKey key,
                                             const std::function<bool()>& answered,
                                             const std::string& what) {
  constexpr int kTries = 10;
  for (int tries = 0; tries < kTries && !answered() && session.Running(); ++tries) {
    session.Press(key);
    (void)session.Expect(answered, what, std::chrono::milliseconds(1000));
  }
  return session.Expect(answered, what);
}

// F10 on the main screen, pressed again while type-ahead throws it away; the
// exit status, or empty when the program did not end.
inline std::optional<int> QuitWithF10(TerminalSession& session) {
  std::optional<int> status;
  for (int attempt = 0; attempt < 20 && !status; ++attempt) {
    session.Press(kF10);
    status = session.WaitForExit(std::chrono::milliseconds(500));
  }
  return status;
}

// A test with a directory of its own for the program to run in.
class VeltranoE2eTest : public ::testing::Test {
 protected:
  std::filesystem::path DayFile() const { return directory_ / "vl.dat"; }

  // The day markers in the directory.
  std::vector<std::filesystem::path> Markers() const {
    std::vector<std::filesystem::path> markers;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      if (entry.path().extension() == ".use") markers.push_back(entry.path());
    }
    return markers;
  }

  testing::ScratchDirectory scratch_{"veltrano-e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
};

}  // namespace veltrano::e2e
