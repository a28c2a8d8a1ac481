// Taking the operation lock on vl.dat: poll a non-blocking record lock with a
// short, growing pause until it is granted or the timeout passes (a blocking
// wait could not be bounded without signals), showing the waiting sign
// meanwhile, then make sure the name still names the file that was locked.
#include "store/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "store/io_error.h"

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;  // owned by the open file, not the process
#else
constexpr int kSetLock = F_SETLK;
#endif

#ifdef F_OFD_GETLK
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr int kGetLock = F_GETLK;
#endif

constexpr milliseconds kFirstPause{1};
static_assert(kLongestLockPause >= kFirstPause);

milliseconds lockTimeout{3000};

struct flock LockOn(off_t byte, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return lock;
}

// True when granted, false when another copy holds a conflicting lock.
bool TryLock(const FileHandle& file, LockKind kind) {
  const struct flock lock = LockOn(kLockByte, kind == LockKind::Shared ? F_RDLCK : F_WRLCK);
  const int err = TryRecordLockUnseen(file, kSetLock, lock);
  if (err == 0) return true;
  if (err == EAGAIN || err == EACCES) return false;
  ThrowErrno(err, file.name() + ": lock");
}

// The sign that this copy waits for the lock: a shared lock on the byte after
// the lock byte, held only while waiting. A failure only leaves the sign out.
class WaitingSign {
 public:
  explicit WaitingSign(const FileHandle& file) : file_(file) {
    shown_ = TryRecordLockUnseen(file_, kSetLock, LockOn(kWaitingByte, F_RDLCK)) == 0;
  }
  ~WaitingSign() {
    if (!shown_) return;
    (void)TryRecordLockUnseen(file_, kSetLock, LockOn(kWaitingByte, F_UNLCK));
  }
  WaitingSign(const WaitingSign&) = delete;
  WaitingSign& operator=(const WaitingSign&) = delete;

 private:
  const FileHandle& file_;
  bool shown_ = false;
};

[[noreturn]] void ThrowLocked(const FileHandle& file) {
  throw IoError(kErrorLocked, file.name() + ": locked by another copy");
}

// One file operation for the fault seam, however many attempts it takes.
void AcquireLock(const FileHandle& file, LockKind kind, Clock::time_point deadline) {
  PassFaultSeam(file, "lock");
  if (TryLock(file, kind)) return;
  const WaitingSign waiting(file);
  milliseconds pause = kFirstPause;
  while (!TryLock(file, kind)) {
    const auto now = Clock::now();
    if (now >= deadline) ThrowLocked(file);
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestLockPause);
  }
}

// Records lie only in a regular file: a FIFO, a device or a directory put in
// its place is not read, written or locked (the file error a directory's read
// always gave).
void RefuseUnlessRegular(const FileHandle& file) {
  if (!S_ISREG(StatOpenFile(file).st_mode)) {
    throw IoError(ErrorNumberFromErrno(EISDIR), file.name() + ": not a regular file: not used");
  }
}

}  // namespace

std::optional<LockedFile> LockedFile::Open(const Directory& directory, const std::string& name,
                                           LockKind kind, bool create) {
  // O_NOFOLLOW: a link swapped in after the resolution is refused, never
  // followed, and creating never makes a file at a link's target. O_NONBLOCK:
  // a FIFO planted there is opened at once (and then refused), not waited on.
  const int access =
      (kind == LockKind::Exclusive ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  const auto deadline = Clock::now() + lockTimeout;
  for (;;) {
    FileLocation location = FileLocation::Resolve(directory, name);
    std::optional<FileHandle> file =
        create ? std::optional(OpenFileAt(location.directory(), location.name(), access | O_CREAT))
               : OpenIfExistsAt(location.directory(), location.name(), access);
    if (!file) return std::nullopt;
    RefuseUnlessRegular(*file);
    AcquireLock(*file, kind, deadline);
    if (location.Names(*file)) return LockedFile(std::move(*file), std::move(location));
    if (Clock::now() >= deadline) ThrowLocked(*file);
  }
}

void LockOpenFile(const FileHandle& file, LockKind kind) {
  AcquireLock(file, kind, Clock::now() + lockTimeout);
}

bool LockedFile::OthersWaiting() const {
  const std::optional<struct flock> holder =
      QueryRecordLock(file_, kGetLock, LockOn(kWaitingByte, F_WRLCK));
  return holder && holder->l_type != F_UNLCK;
}

off_t LockedFile::Size() const { return StatOpenFile(file_).st_size; }

milliseconds LockTimeout() { return lockTimeout; }

void SetLockTimeout(milliseconds timeout) { lockTimeout = timeout; }

}  // namespace veltrano
