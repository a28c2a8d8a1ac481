// What one velcal command is given: its options and operands, the moment it
// runs, and where it writes. Exit statuses: 0 done or listed something, 1
// nothing to list or something skipped, 2 an error (CommandError, an IoError
// or a usage error, said on stderr).
#pragma once

#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "options/command_line.h"
#include "store/data_directory.h"
#include "velcal/command_dates.h"

namespace veltrano::velcal {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNothing = 1;
inline constexpr int kExitError = 2;

struct Invocation {
  ParsedOptions options;
  std::vector<std::string> operands;  // after the command's name
  LocalNow now;
  std::FILE* out;
  std::FILE* err;
  DataDirectory* data = nullptr;  // opened before the command runs
  std::span<const std::string> arguments;  // the whole command line, without the program's name

  DataDirectory& Data() const { return *data; }
};

// A command that stops with a message (said once, by velcal, on stderr): a bad
// argument or an unreadable input, the message naming it and the cause, or a
// command with nothing to do.
struct CommandError : std::runtime_error {
  // `status` kExitNothing for a command that found nothing to do (the day has
  // nothing deleted to restore), kExitError for one that is refused.
  explicit CommandError(const std::string& what, int status = kExitError)
      : std::runtime_error(what), status(status) {}
  int status;
};

// What a command covers when --from, --to and --days leave it open: from
// `first`, `days` days long (0: up to the last day the screens show).
struct DefaultRange {
  DayNumber first;
  int days;
};
// --from / --to / --days / --week / --month as a range of days (--week: the
// Monday-to-Sunday week that holds --from or today; --month: its month). Two
// of --to, --days, --week, --month, a day that is no date, a range that ends
// before it starts: a CommandError.
DayRange RangeOption(const Invocation& invocation, DefaultRange fallback);
// An option's value as a whole number from `least` to `most`.
int NumberOption(const Invocation& invocation, std::string_view name, int least, int most);
// One date operand or option value.
DayNumber DateArgument(const Invocation& invocation, std::string_view text);

}  // namespace veltrano::velcal
