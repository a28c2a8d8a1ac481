// The private files a program keeps beside itself (a loadable part), found
// from where the program itself is (/proc/self/exe), never from PATH, the
// environment or the current directory. A file is used only when it is a
// regular file owned by root or by this user that no other user may write
// (DistrustOf): anyone else could otherwise put code of theirs in it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>

namespace veltrano {

// Whether a file or directory may be trusted with code this program runs or
// loads: it is root's or this user's, and no other user may write it. A
// group may write it only when that group is this user's own (named as the
// user, with no other members), as a umask of 002 leaves a user's files.
enum class Distrust { None, OtherOwner, WritableByEveryUser, WritableByItsGroup };
Distrust DistrustOf(const struct stat& info);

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
