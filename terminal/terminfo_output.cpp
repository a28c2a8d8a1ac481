// Straight to standard output, retried after a signal: these strings go out
// between curses' frames, never inside one.
#include "terminal/terminfo_output.h"

#include <curses.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltrano {

const char* TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  return (value == nullptr || value == reinterpret_cast<const char*>(-1)) ? nullptr : value;
}

void WriteToTerminal(const char* bytes) {
  if (bytes == nullptr) return;
  std::size_t left = std::strlen(bytes);
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace veltrano
