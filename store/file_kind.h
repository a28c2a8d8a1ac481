// What kind of file a stat describes, as messages name it ("a symbolic link",
// "a FIFO"), for saying what a name is when it is not the file expected.
#pragma once

#include <sys/stat.h>

namespace veltrano {

inline const char* FileKindText(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file";
}

}  // namespace veltrano
