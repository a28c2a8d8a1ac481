// Finding velcal-calendar, the program that runs velcal's commands on
// iCalendar files and PDFs, and handing a command line over to it. It is found
// from where velcal itself is (/proc/self/exe), never from PATH or the current
// directory: installed, in the private program directory beside bin/
// (kCalendarProgramDirectory from velcal's directory); in a build tree, beside
// velcal. It is run only when it is a regular file owned by root or by this
// user that no other user may write, in a directory the same holds for.
#pragma once

#include <string>

#include "store/file_ops.h"
#include "velcal/invocation.h"

namespace veltrano::velcal {

inline constexpr const char* kCalendarProgram = "velcal-calendar";
// Its installed directory, relative to velcal's ("../libexec/veltrano").
extern const char* const kCalendarProgramDirectory;

struct CalendarProgram {
  FileHandle file;   // O_PATH, checked: what is run is what was checked
  std::string path;  // for messages and argv[0]
};

// The calendar program for a velcal at `velcalPath` (an absolute path).
// Throws CommandError naming it when it is missing or may not be run.
CalendarProgram FindCalendarProgram(const std::string& velcalPath);

// Runs velcal-calendar in place of this process with velcal's own arguments
// and environment. Returns only by throwing CommandError.
[[noreturn]] void HandOverToCalendarProgram(const Invocation& invocation);

}  // namespace veltrano::velcal
