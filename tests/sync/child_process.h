// A program the sync tests start (Radicale, vdirsyncer, velcal): in a process
// group of its own, its output in a file, ended with its whole group when the
// object goes, whatever the test did. A child also dies with the test process
// (PDEATHSIG), so a test killed by its timeout leaves no server running.
// Invariant: a ChildProcess that was started is reaped exactly once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace veltrano::sync_test {

struct ChildOptions {
  std::vector<std::string> arguments;  // arguments[0] is the program, found on PATH
  std::filesystem::path directory;     // where it runs; the test's own when empty
  std::filesystem::path output;        // stdout and stderr go here; /dev/null when empty
  std::map<std::string, std::string> environment;  // set on top of a clean environment
};

class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status, 128 + n for death by signal n; -1 when it did not end within
  // `timeout` (it is then killed with its group, and reaped).
  int Wait(std::chrono::milliseconds timeout);
  // Whether it is still running (reaps it when it has ended).
  bool Running();
  // Signals the whole group.
  void Signal(int signal) const;

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs a program to its end (at most `timeout`) and gives its status and output.
RunResult RunProgram(ChildOptions options, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The text of a small file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& name);
void WriteWholeFile(const std::filesystem::path& name, const std::string& text);

}  // namespace veltrano::sync_test
