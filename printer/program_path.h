// Whether a program can be run by its bare name: the PATH search a shell makes.
#pragma once

#include <string_view>

namespace veltrano {

// True where a directory of PATH (an empty entry is the current directory)
// holds `program` as an executable regular file.
bool ProgramOnPath(std::string_view program);

}  // namespace veltrano
