// The config is the README's set-up with the test's paths, pointed at the exact
// calendar URL of the test's server (collections = null) instead of the account.
#include "tests/sync/vdirsyncer_pair.h"

#include <stdexcept>

namespace veltrano::sync_test {
namespace {

// Writes a vdirsyncer config for one pair of storages and runs the tool on it as a child process.
// Construction does all that Sync relies on, in a fixed order: make the directories, write the
// config, then run discover, which reads that file. Both discover and sync go through Run, which
// needs only the two stored paths.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ConfigText(const std::filesystem::path& status, const std::filesystem::path& vdir,
                       const std::string& url) {
  return "[general]\nstatus_path = " + Quoted(status.string() + "/") +
         "\n\n[pair book]\na = \"book_local\"\nb = \"book_server\"\ncollections = null\n"
         "conflict_resolution = \"b wins\"\n"
         "\n[storage book_local]\ntype = \"filesystem\"\npath = " + Quoted(vdir.string() + "/") +
         "\nfileext = \".ics\"\n"
         "\n[storage book_server]\ntype = \"caldav\"\nurl = " + Quoted(url) + "\n";
}

}  // namespace

VdirsyncerPair::VdirsyncerPair(const std::filesystem::path& directory, const std::filesystem::path& vdir,
                               const std::string& calendarUrl)
    : directory_(directory), config_(directory / "vdirsyncer.conf") {
  std::filesystem::create_directories(directory / "vdirsyncer-status");
  std::filesystem::create_directories(vdir);
  WriteWholeFile(config_, ConfigText(directory / "vdirsyncer-status", vdir, calendarUrl));
  const RunResult discovered = Run("discover");
  // A throw here leaves no object behind, so Sync can only be reached on a pair whose discover
  // exited with 0.
  if (discovered.status != 0) throw std::runtime_error("vdirsyncer discover failed:\n" + discovered.output);
}

RunResult VdirsyncerPair::Sync() const { return Run("sync"); }

RunResult VdirsyncerPair::Run(const std::string& command) const {
  ChildOptions options;
  options.arguments = {"vdirsyncer", "--config", config_.string(), command};
  options.directory = directory_;
  // With HOME in the test's directory, what vdirsyncer looks up under the home directory is not
  // the user's own.
  options.environment = {{"HOME", directory_.string()}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
  return RunProgram(options);
}

}  // namespace veltrano::sync_test
