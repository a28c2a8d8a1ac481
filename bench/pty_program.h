// A program run in a pseudo-terminal of 80 x 25 for a benchmark: keys sent as
// bytes, its output read from the terminal's other side, and what the program
// spent so far from the kernel's own counts for it (time on a CPU from
// /proc/<pid>/schedstat, bytes and calls read and written from /proc/<pid>/io).
// Invariant: the child never outlives the object (killed and reaped).
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::bench {

struct ProgramUsage {
  double cpuSeconds = 0;    // on a CPU, user and system
  double bytesRead = 0;     // by read calls of any kind, the terminal's included (rchar)
  double readCalls = 0;     // (syscr)
  double bytesWritten = 0;  // by write calls of any kind (wchar)
  double writeCalls = 0;    // (syscw)
};

class PtyProgram {
 public:
  // Runs argv in `directory` with TERM=xterm-256color and a UTF-8 locale.
  PtyProgram(const std::vector<std::string>& argv, const std::string& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~PtyProgram() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(master_, bytes.data(), bytes.size());
      if (written <= 0) throw std::runtime_error("the program's terminal is gone");
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Waits up to `limit` for output, then reads until none has come for
  // `quiet`: the program has drawn its answer and waits again. Returns the
  // bytes read (0: nothing came).
  std::size_t Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    std::size_t total = 0;
    for (int wait = static_cast<int>(limit.count()); ReadSome(wait, total);) {
      wait = static_cast<int>(quiet.count());
    }
    return total;
  }

  ProgramUsage Usage() const {
    ProgramUsage usage;
    std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
    double nanoseconds = 0;
    sched >> nanoseconds;
    usage.cpuSeconds = nanoseconds / 1e9;
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    double value = 0;
    while (io >> key >> value) {
      if (key == "rchar:") usage.bytesRead = value;
      if (key == "syscr:") usage.readCalls = value;
      if (key == "wchar:") usage.bytesWritten = value;
      if (key == "syscw:") usage.writeCalls = value;
    }
    return usage;
  }

 private:
  bool ReadSome(int waitMs, std::size_t& total) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, waitMs) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    total += static_cast<std::size_t>(got);
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
};

}  // namespace veltrano::bench
