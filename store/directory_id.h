// The data directory's id: 16 random hexadecimal digits in the file "vl.id",
// made once by the first program that needs it, so that calendar events from
// two data directories never share a UID while those of one directory keep
// theirs across runs and edits.
// vl.id is reached through the data directory's descriptor, like vl.dat.
// Invariant: once "vl.id" exists it is never rewritten; two programs that make
// it at the same moment end up with the same id (the file appears whole, by a
// hard link that refuses an existing name).
#pragma once

#include <string>

#include "store/data_directory.h"

namespace veltrano {

inline constexpr const char* kDirectoryIdFileName = "vl.id";

// The id kept in vl.id, made first when there is none. A vl.id that is not a
// regular file of one id (a link, a directory, damaged text) is refused with
// an IoError that says so, and is left as it is.
std::string DataDirectoryId(const DataDirectory& data);

}  // namespace veltrano
