// A program run by the shell with no terminal at all, as from a script: what
// it writes on the pipe the command line leads to standard output, and how it
// ended, in the form TerminalSession::WaitForExit gives.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>
#include "tests/support/shell_quoted.h"

namespace veltrano::e2e {

struct CommandResult {
  int status = -1;  // the exit status, 128 + n for death by signal n, -1 when it could not run
  std::string output;
};

// `command` as sh runs it; it says itself where its streams go.
inline CommandResult RunShellCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace veltrano::e2e
