// What `velcal remind` hears of its data directory: the kernel's notice
// (inotify) of every write to vl.dat, of vl.dat replaced, removed or put back
// and of the directory's own changes, on one descriptor the loop sleeps on.
// Nothing is polled: between changes the descriptor stays silent, and writes
// to the directory's other files (vl.del, an export kept there) wake nothing.
// The directory is watched through the descriptor the data directory holds,
// not by its name, so a directory renamed or swapped meanwhile changes
// nothing; vl.dat is watched as the file it is, and again once replaced.
#pragma once

#include <string>
#include <vector>

#include "store/data_directory.h"
#include "store/file_ops.h"

namespace veltrano::velcal {

struct BookChanges {
  bool any = false;                   // the book must be read again
  std::vector<std::string> messages;  // what a user should hear of it
};

class BookWatch {
 public:
  // Throws IoError when the directory cannot be watched.
  explicit BookWatch(const DataDirectory& data);

  int fd() const { return inotify_.fd(); }
  // Everything heard since the last call, without waiting.
  BookChanges Drain();

 private:
  void WatchDayFile();

  const DataDirectory& data_;
  FileHandle inotify_;
  int dayFileWatch_ = -1;
};

}  // namespace veltrano::velcal
