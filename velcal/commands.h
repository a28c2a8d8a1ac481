// velcal's commands, one table: each entry names a command, says how it is
// used and which options it takes, and points at the function that runs it.
// A new command is one more entry (and its options in the option table).
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velcal/invocation.h"

namespace veltrano::velcal {

struct Command {
  std::string_view name;
  std::string_view usage;    // after "velcal "
  std::string_view summary;  // one line for --help
  std::vector<std::string_view> options;  // long names, beside --data, --help, --version
  int (*run)(const Invocation&);
};

// The whole program: parses `arguments` (argv without the program name), opens
// the data directory, runs the command and says what failed on `err`.
// Returns the exit status.
int RunVelcal(const std::vector<std::string>& arguments, const LocalNow& now, std::FILE* out,
              std::FILE* err);

}  // namespace veltrano::velcal
