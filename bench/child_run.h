// A program run to its end for a benchmark, its output thrown away: how long
// it ran (the wall clock), what it read (from /proc/<pid>/io, taken before it
// is reaped) and its peak memory (the kernel's maximum resident size).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace veltrano::bench {

struct Finished {
  double seconds = 0;
  double bytesRead = 0;
  double readCalls = 0;
  double peakBytes = 0;
  int status = 0;
};

inline Finished RunToEnd(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    std::FILE* out = std::freopen("/dev/null", "w", stdout);
    std::FILE* err = std::freopen("/dev/null", "w", stderr);
    (void)out;
    (void)err;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  Finished finished;
  finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::ifstream io("/proc/" + std::to_string(child) + "/io");
  std::string key;
  double value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") finished.bytesRead = value;
    if (key == "syscr:") finished.readCalls = value;
  }
  struct rusage usage {};
  ::wait4(child, &finished.status, 0, &usage);
  finished.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
  return finished;
}

}  // namespace veltrano::bench
