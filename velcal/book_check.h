// Whether the data directory holds an appointment book a command can work on,
// checked before the command runs: a command that reads the book refuses a
// directory without vl.dat (so that a run from the wrong directory says so
// instead of listing nothing), and no command reads or writes a vl.dat whose
// first record is no day record (random bytes, another program's file).
#pragma once

#include <string_view>

#include "store/data_directory.h"

namespace veltrano::velcal {

// Throws CommandError with the reason; returns when `command` may run.
void RequireBook(std::string_view command, const DataDirectory& data);

}  // namespace veltrano::velcal
