// What a printer command says on its standard error, read from a pipe as it
// comes: its first line is kept (the reason a fault shows), at most
// kComplaintKept bytes, and everything after it is read and dropped, so a
// command that talks without end fills neither memory nor a disk.
#pragma once

#include <cstddef>
#include <string>

namespace veltrano {

inline constexpr std::size_t kComplaintKept = 4096;

class CommandComplaint {
 public:
  CommandComplaint() = default;
  ~CommandComplaint() { Close(); }
  CommandComplaint(const CommandComplaint&) = delete;
  CommandComplaint& operator=(const CommandComplaint&) = delete;

  // A new pipe; the write end for the command's stderr (close it once the
  // command has it). -1 with errno set when there is none.
  int Open();
  // The read end, for a poll that should also wake when the command talks.
  int fd() const { return read_; }
  // Reads what is waiting (up to 64 KB), without blocking.
  void Drain();
  // The first line said (a line cut at kComplaintKept bytes; without its
  // line end and trailing blanks); empty while nothing was said.
  std::string FirstLine() const;
  void Close();

 private:
  int read_ = -1;
  std::string kept_;
  bool lineEnded_ = false;
};

}  // namespace veltrano
