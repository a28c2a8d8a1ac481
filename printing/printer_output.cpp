// Appending to the printer destination. The destination is opened non-blocking,
// so a device that does not answer (a printer that is off, a full pipe) makes
// the writes wait in poll() with a deadline instead of hanging the program.
#include "printing/printer_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/io_error.h"

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds writeTimeout{5000};

[[noreturn]] void ThrowDeviceFault(const std::string& destination, const char* step, int err) {
  throw IoError(kErrorDeviceFault, destination + ": " + step + ": " + std::strerror(err));
}

int OpenDestination(const std::string& destination) {
  for (;;) {
    const int fd = ::open(destination.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) ThrowDeviceFault(destination, "open", errno);
  }
}

// Waits until `fd` takes bytes again; false when the deadline passes first.
bool WaitWritable(int fd, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;  // writable, or an error the next write reports
    if (ready < 0 && errno != EINTR) return false;
  }
}

void WriteAll(int fd, const std::string& destination, std::string_view text) {
  const auto deadline = Clock::now() + writeTimeout;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      ThrowDeviceFault(destination, "write", errno);
    }
    if (!WaitWritable(fd, deadline)) ThrowDeviceFault(destination, "write", ETIMEDOUT);
  }
}

}  // namespace

void AppendToPrinter(const std::string& destination, std::string_view text) {
  const int fd = OpenDestination(destination);
  try {
    WriteAll(fd, destination, text);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && errno != EINTR) ThrowDeviceFault(destination, "close", errno);
}

std::chrono::milliseconds PrinterWriteTimeout() { return writeTimeout; }
void SetPrinterWriteTimeout(std::chrono::milliseconds timeout) { writeTimeout = timeout; }

}  // namespace veltrano
