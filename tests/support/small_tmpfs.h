// A small tmpfs mounted over a test's own directory, so that a test can fill a
// real disk and free it again; unmounted when it goes. Mounting needs the
// right to mount (root, or CAP_SYS_ADMIN): where it is missing, Mounted() is
// false and Reason() says why.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace veltrano::testing {

class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& where, int kilobytes) : where_(where) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0700";
    if (mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string reason_;
};

// Writes `name` until its disk is full (at most 4 GB); true when it is.
inline bool FillDisk(const std::filesystem::path& name) {
  std::ofstream filler(name, std::ios::binary);
  const std::string block(4096, 'x');
  for (int i = 0; i < 1 << 20 && filler.write(block.data(), block.size()); ++i) {
    filler.flush();
  }
  return !filler;
}

}  // namespace veltrano::testing
