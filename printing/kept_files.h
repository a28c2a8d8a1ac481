// The files the program keeps in the data directory, which no printer
// destination may be: vl.dat and the other "vl." files (vl.tmp, vl.del ...)
// and the in-use markers ("<day>.use"). A destination is one of them when it
// is such a name in the data directory, or the same file (device and inode)
// under any name, a hard link or a symbolic link included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/file_ops.h"

namespace veltrano {

bool IsKeptFileName(std::string_view name);

// Before a path is opened (and perhaps created): the kept file's name when
// `path` names one in `dataDirectory`, or names an existing file that is one.
std::optional<std::string> KeptFileAtPath(const std::string& path, const std::string& dataDirectory);

// After it is opened: the name of the kept file in `dataDirectory` that the
// open `file` is, if any.
std::optional<std::string> KeptFileOpenAs(const FileHandle& file, const std::string& dataDirectory);

}  // namespace veltrano
