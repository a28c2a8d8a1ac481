// The private files a program keeps beside itself (a loadable part), found
// from where the program itself is (/proc/self/exe), never from PATH, the
// environment or the current directory. A file is used only when it is a
// regular file owned by root or by this user that neither the group nor other
// users may write: anyone else could otherwise put code of theirs in it.
#pragma once

#include <string>
#include <utility>

namespace veltrano {

struct OwnProgram {
  std::string path;  // absolute; empty when /proc/self/exe cannot be read
  int error = 0;     // then why (an errno)
};
// Where the running program is.
OwnProgram OwnProgramPath();

// A file opened once (O_NOFOLLOW) and checked through its descriptor, so that
// what is used is what was checked. Exactly one of `fd` >= 0, `missing` and
// `refusal` holds.
class OwnFile {
 public:
  static OwnFile Open(const std::string& path);
  ~OwnFile();
  OwnFile(OwnFile&& other) noexcept;
  OwnFile& operator=(OwnFile&& other) noexcept;

  int fd() const { return fd_; }
  // The descriptor, no longer closed by this object.
  int Release() { return std::exchange(fd_, -1); }
  bool missing() const { return missing_; }
  // Why the file may not be used ("" when it may).
  const std::string& refusal() const { return refusal_; }

 private:
  OwnFile() = default;
  int fd_ = -1;
  bool missing_ = false;
  std::string refusal_;
};

}  // namespace veltrano
