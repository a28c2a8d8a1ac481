#include "printing/command_complaint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace veltrano {

int CommandComplaint::Open() {
  Close();
  kept_.clear();
  lineEnded_ = false;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  read_ = ends[0];
  ::fcntl(read_, F_SETFL, O_NONBLOCK);
  return ends[1];
}

void CommandComplaint::Drain() {
  if (read_ < 0) return;
  char buffer[4096];
  // At most this much at a time: a command that talks as fast as it is read
  // cannot keep the waits from their deadlines.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t got = ::read(read_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // nothing more now, or the end
    for (ssize_t at = 0; at < got && !lineEnded_; ++at) {
      // A blank line first is no complaint: the first line with something on it counts.
      if (buffer[at] == '\n') {
        lineEnded_ = kept_.find_first_not_of(" \t\r") != std::string::npos;
        if (!lineEnded_) kept_.clear();
        continue;
      }
      kept_ += buffer[at];
      if (kept_.size() >= kComplaintKept) lineEnded_ = true;
    }
  }
}

std::string CommandComplaint::FirstLine() const {
  const std::size_t end = kept_.find_last_not_of(" \t\r");
  return end == std::string::npos ? "" : kept_.substr(0, end + 1);
}

void CommandComplaint::Close() {
  if (read_ >= 0) ::close(read_);
  read_ = -1;
}

}  // namespace veltrano
