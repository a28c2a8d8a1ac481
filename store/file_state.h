// What the system says of an open file, the stamp by which the day index, vl.idx
// and the writers tell whether vl.dat is still the file they knew: which file
// it is (device, inode, birth time) and how it stood (size, times).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "store/file_ops.h"

namespace veltrano {

// What the system says of an open file: which file it is and how it stood.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  // Birth time where the file system keeps one (0 otherwise): tells a new file
  // from an old one whose inode number it reuses.
  std::int64_t bornNanoseconds = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  // Who may use it (not part of what tells one state from another).
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;

  bool SameFile(const FileState& other) const;
  // The same file, with nothing written to it since.
  bool Unchanged(const FileState& other) const;
  // The same file, of the same size, with nothing written to it since: only
  // its change time may differ (a rename moves it).
  bool SameWrites(const FileState& other) const;
  // The time stamps tell writes apart finer than a second; a coarser file
  // system (2 s on some network drives) could let two writes look the same.
  bool HasFineTimes() const;
};

// The state of an open file now (one system call).
FileState StateOf(const FileHandle& file);

}  // namespace veltrano
