// A text as one word for sh, whatever it holds (blanks, quotes, $): the build
// and the scratch directories may lie anywhere.
#pragma once

#include <string>

namespace veltrano {

inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace veltrano
