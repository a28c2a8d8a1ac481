// The lock that makes one operation on vl.dat atomic for every copy of the
// program: an advisory POSIX record lock (an open-file-description lock, which
// closing another descriptor of the file cannot drop) on one byte far past the
// end of any vl.dat, so that drives with mandatory byte-range locks (SMB) never
// refuse a read or write of the data itself. The lock is taken for one
// operation only and released when the file is closed.
// Invariant: while a LockedFile is open, its location (the name, or the file a
// link there names, resolved once) still named the locked file when the lock
// was granted (a compaction that renamed a new file over it in the meantime is
// noticed, and the new file is locked instead).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "store/file_location.h"
#include "store/file_ops.h"

namespace veltrano {

// 2,000,000,000: beyond 32,767 records (143 MB), and below the 2 GiB limit of
// lock offsets on the older network lock protocols.
inline constexpr off_t kLockByte = 2'000'000'000;
// Copies waiting for the lock hold a shared lock on the next byte meanwhile, so
// that a long writer can tell when to let them in (see OthersWaiting).
inline constexpr off_t kWaitingByte = kLockByte + 1;
// The longest pause between two attempts of a waiting copy: a holder that lets
// go of the lock for longer than this lets every waiting copy in.
inline constexpr std::chrono::milliseconds kLongestLockPause{16};

enum class LockKind { Shared, Exclusive };

class LockedFile {
 public:
  // Opens `name` in `directory` for reading (Shared) or reading and writing
  // (Exclusive), creating it when `create`, and takes the lock. Nothing when the file is absent and not
  // to be created. A lock not granted within LockTimeout() throws IoError 70; a
  // symbolic link at `name` is followed once, by FileLocation's owner rule
  // (IoError 76 for another user's link).
  static std::optional<LockedFile> Open(const Directory& directory, const std::string& name,
                                        LockKind kind, bool create);

  const FileHandle& file() const { return file_; }
  // Where the locked file lies: work beside it (a compaction's copy) from here.
  const FileLocation& location() const { return location_; }
  // Another copy waits for this lock (it shows the waiting sign).
  bool OthersWaiting() const;
  // The file's length now.
  off_t Size() const;
  // Releases the lock by closing the file; reports a failed close.
  void Close() { file_.Close(); }

 private:
  LockedFile(FileHandle file, FileLocation location)
      : file_(std::move(file)), location_(std::move(location)) {}
  FileHandle file_;
  FileLocation location_;
};

// Takes `kind` of lock on an already open file (vl.del, which is never
// replaced) within LockTimeout(); IoError 70 when another copy keeps it.
void LockOpenFile(const FileHandle& file, LockKind kind);

// How long Open waits for a lock held by another copy (3 seconds unless changed).
std::chrono::milliseconds LockTimeout();
void SetLockTimeout(std::chrono::milliseconds timeout);

}  // namespace veltrano
