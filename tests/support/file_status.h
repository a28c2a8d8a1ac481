// What a path names, for tests that look at files from outside the program:
// nothing when there is no such file.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace veltrano::testing {

inline std::optional<struct stat> StatPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// As StatPath, but a symbolic link is described itself, not followed.
inline std::optional<struct stat> StatLink(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

}  // namespace veltrano::testing
