// Where every program (veltrano, velconv, velcal) and scripts/start find the
// appointment book: --data DIR (also -d DIR), else the environment variable
// VELTRANO_DATA when it is set and not empty, else the current directory.
// This only chooses the path; the program opens it (store/data_directory.h),
// so checks on the directory it opens stay in one place.
#pragma once

#include <optional>
#include <string>

#include "options/command_line.h"

namespace veltrano {

inline constexpr const char* kDataEnvironmentVariable = "VELTRANO_DATA";

inline constexpr OptionSpec kDataOption{
    "data", 'd', "DIR", "the data directory (default: $VELTRANO_DATA, else the current one)"};

// `given` is the value of --data, when it was given.
std::string ChosenDataDirectory(const std::optional<std::string>& given);

// The chosen directory as a user recognises it: the current directory by its
// absolute path, any other as it was given.
std::string ShownDataDirectory(const std::string& chosen);

}  // namespace veltrano
