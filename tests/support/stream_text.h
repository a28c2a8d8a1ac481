// What a program writes on a stdio stream, read back: a temporary file stands
// in for standard output or standard error.
#pragma once

#include <cstdio>
#include <string>

namespace veltrano::testing {

// Everything `file` holds from its start; the file is closed.
inline std::string DrainedText(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// What `print` writes on a stream.
inline std::string PrintedText(void (*print)(std::FILE*)) {
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return "(no temporary file)";
  print(out);
  return DrainedText(out);
}

}  // namespace veltrano::testing
