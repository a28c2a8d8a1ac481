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

enum class Named { Same, Changed, ForeignLink };

// In a shared directory anyone could point vl.dat at another user's file, whose
// owner's saves would then land there: a link is followed only when it belongs
// to the user running the program or to root, as the kernel's rule for links
// in sticky directories has it.
bool IsForeignLink(const struct stat& link) {
  return S_ISLNK(link.st_mode) && link.st_uid != ::geteuid() && link.st_uid != 0;
}

// What the name means now: still the open file, another file (a compaction
// may have renamed a new one over it since it was opened), or a link not to
// be followed.
Named NameNow(const Directory& directory, const std::string& name, const FileHandle& file) {
  const auto link = StatLinkAt(directory, name);
  if (link && IsForeignLink(*link)) return Named::ForeignLink;
  const struct stat opened = StatOpenFile(file);
  const auto named = link && S_ISLNK(link->st_mode) ? StatAt(directory, name) : link;
  const bool same = named && named->st_dev == opened.st_dev && named->st_ino == opened.st_ino;
  return same ? Named::Same : Named::Changed;
}

[[noreturn]] void ThrowForeignLink(const std::string& name) {
  throw IoError(ErrorNumberFromErrno(ELOOP),
                name + ": a symbolic link that belongs to another user is not followed");
}

// Before the open too, so that creating the file never makes one at a link's target.
void RefuseForeignLink(const Directory& directory, const std::string& name) {
  const auto link = StatLinkAt(directory, name);
  if (link && IsForeignLink(*link)) ThrowForeignLink(directory.NameOf(name));
}

}  // namespace

std::optional<LockedFile> LockedFile::Open(const Directory& directory, const std::string& name,
                                           LockKind kind, bool create) {
  const int access = kind == LockKind::Exclusive ? O_RDWR : O_RDONLY;
  const auto deadline = Clock::now() + lockTimeout;
  for (;;) {
    RefuseForeignLink(directory, name);
    std::optional<FileHandle> file = create
                                         ? std::optional(OpenFileAt(directory, name, access | O_CREAT))
                                         : OpenIfExistsAt(directory, name, access);
    if (!file) return std::nullopt;
    AcquireLock(*file, kind, deadline);
    const Named named = NameNow(directory, name, *file);
    if (named == Named::ForeignLink) ThrowForeignLink(file->name());
    if (named == Named::Same) return LockedFile(std::move(*file));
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
