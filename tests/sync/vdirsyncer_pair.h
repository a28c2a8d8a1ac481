// vdirsyncer pairing a vdir with one calendar URL, from a config written by the
// test: its status in the test's directory, the vdir a filesystem storage of
// .ics files, the server a caldav storage at the exact calendar URL (no
// discovery prompts), and the server winning a conflict of its own so that
// velcal sees both texts.
#pragma once

#include <filesystem>
#include <string>

#include "tests/sync/child_process.h"

namespace veltrano::sync_test {

class VdirsyncerPair {
 public:
  // Writes the config and runs `vdirsyncer discover`; throws with its output
  // when that fails.
  VdirsyncerPair(const std::filesystem::path& directory, const std::filesystem::path& vdir,
                 const std::string& calendarUrl);

  // `vdirsyncer sync`: its exit status and output.
  RunResult Sync() const;

 private:
  RunResult Run(const std::string& command) const;
  std::filesystem::path directory_;
  std::filesystem::path config_;
};

}  // namespace veltrano::sync_test
