// In-use markers. The marker is created exclusively, so testing for another
// copy's marker and creating one's own are a single step that no two copies can
// both win. The owner then holds a write lock on the marker (an open-file lock,
// released by the system when the owner ends however it ends), so a marker
// found unlocked is abandoned: the copy that gets its lock, while the name still
// names that file, owns it from then on; the others are refused. A copy
// deletes only a marker it owns, and deletes it before releasing the lock.
#include "store/markers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "store/io_error.h"

namespace veltrano {
namespace {

#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;  // owned by the open marker, not the process
constexpr int kGetLock = F_OFD_GETLK;  // sees this process's other markers' locks too
#else
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

// Creating and taking over can each lose a race to another copy; a marker that
// keeps changing under this many looks counts as in use.
constexpr int kAttempts = 8;

// A file system (or a mount) without POSIX record locks answers so: there a
// marker cannot be told abandoned and refuses, as markers always did.
constexpr int kLocksUnsupported[] = {ENOLCK, EOPNOTSUPP, EINVAL, ENOSYS};
// A marker that this copy may not open to lock (another user's read-only file,
// a link, a directory, a read-only drive) cannot be tested either.
constexpr int kCannotOpenToLock[] = {EACCES, EPERM, EROFS, ELOOP, EISDIR, ENXIO};

template <std::size_t N>
bool Holds(const int (&errors)[N], int err) {
  return std::find(std::begin(errors), std::end(errors), err) != std::end(errors);
}

enum class LockAnswer { Granted, HeldElsewhere, Untestable };

[[noreturn]] void ThrowInUse(const std::string& name) {
  throw IoError(kErrorDayInUse, name + ": day in use by another copy");
}

struct flock WholeFileWriteLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// A write lock over the whole marker: 0 when granted, else the errno of the
// refusal or failure (the fault seam's, when one is armed). The marker holds no
// data, so a drive with mandatory byte-range locks refuses nobody a read for it.
int TryLockMarker(const FileHandle& marker) {
  return TryRecordLock(marker, kSetLock, WholeFileWriteLock());
}

LockAnswer LockMarker(const FileHandle& marker) {
  const int err = TryLockMarker(marker);
  if (err == 0) return LockAnswer::Granted;
  if (err == EAGAIN || err == EACCES) return LockAnswer::HeldElsewhere;
  if (Holds(kLocksUnsupported, err)) return LockAnswer::Untestable;
  ThrowErrno(err, marker.name() + ": lock");
}

std::optional<FileHandle> CreateExclusively(const Directory& directory, const std::string& name) {
  try {
    // Never writable by all: anyone could hold its lock and keep the day busy.
    return OpenFileAt(directory, name, O_WRONLY | O_CREAT | O_EXCL, 0664);
  } catch (const IoError& error) {
    if (error.number() == ErrorNumberFromErrno(EEXIST)) return std::nullopt;
    throw;
  }
}

// What a copy makes: a file of one name. Anything else (a FIFO, another name
// of a file elsewhere) is not to be locked, and counts as in use.
bool IsMarkerFile(const FileHandle& file) {
  const struct stat info = StatOpenFile(file);
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// The marker that stands at `name`, opened to be locked (never through a link);
// nothing when it has gone meanwhile.
std::optional<FileHandle> OpenFound(const Directory& directory, const std::string& name) {
  OpenAttempt found = TryOpenAt(directory, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (found.file) {
    if (!IsMarkerFile(*found.file)) ThrowInUse(directory.NameOf(name));
    return std::move(found.file);
  }
  if (found.error == ENOENT) return std::nullopt;
  if (Holds(kCannotOpenToLock, found.error)) ThrowInUse(directory.NameOf(name));
  ThrowErrno(found.error, directory.NameOf(name) + ": open");
}

// Its owner may have deleted it on the way out, and another copy made a new one.
bool StillNamed(const MarkerState& state, const FileHandle& marker) {
  const struct stat held = StatOpenFile(marker);
  const auto named = StatLinkAt(*state.directory, state.name);
  return named && named->st_dev == held.st_dev && named->st_ino == held.st_ino;
}

// The marker this copy has just created is its own even if locking it fails.
// Another copy may have taken it for abandoned in the moment before the lock:
// then it is that copy's, and this one is refused.
void HoldCreated(MarkerState& state, FileHandle marker) {
  state.own = true;
  if (LockMarker(marker) == LockAnswer::HeldElsewhere) {
    state.own = false;
    ThrowInUse(marker.name());
  }
  state.held = std::move(marker);
}

// True when the abandoned marker is now this copy's; false when it changed
// under the lock and must be looked at again. A live owner refuses.
bool TakeOverAbandoned(MarkerState& state, FileHandle marker) {
  if (LockMarker(marker) != LockAnswer::Granted) ThrowInUse(marker.name());
  if (!StillNamed(state, marker)) return false;
  state.own = true;
  state.held = std::move(marker);
  return true;
}

}  // namespace

std::string MarkerName(DayNumber day) { return std::to_string(day) + ".use"; }

std::optional<std::set<DayNumber>> DaysWithMarkers(const DataDirectory& data) {
  std::set<DayNumber> days;
  try {
    for (const std::string& name : ListNames(data.directory())) {
      if (!name.ends_with(".use")) continue;
      const std::string number = name.substr(0, name.size() - 4);
      char* end = nullptr;
      const long day = std::strtol(number.c_str(), &end, 10);
      if (!number.empty() && *end == '\0' && MarkerName(static_cast<DayNumber>(day)) == name) {
        days.insert(static_cast<DayNumber>(day));
      }
    }
  } catch (const IoError&) {
    return std::nullopt;
  }
  return days;
}

bool MarkerInUse(const DataDirectory& data, DayNumber day) {
  const std::string name = MarkerName(day);
  if (!StatAt(data.directory(), name)) return false;
  const OpenAttempt opened =
      TryOpenAt(data.directory(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!opened.file) return opened.error != ENOENT;  // there, but not to be looked into: as in use
  const std::optional<struct flock> holder =
      QueryRecordLock(*opened.file, kGetLock, WholeFileWriteLock());
  if (!holder) return true;  // untestable: as in use
  return holder->l_type != F_UNLCK;
}

void CreateMarker(const DataDirectory& data, MarkerState& state, DayNumber day) {
  // A marker still owed from a delete that failed goes first: the name is about
  // to change, and the flag must never end up beside a name this copy does not own.
  DeleteOwnMarker(state);
  state.directory = &data.directory();
  state.name = MarkerName(day);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (std::optional<FileHandle> created = CreateExclusively(data.directory(), state.name)) {
      HoldCreated(state, std::move(*created));
      return;
    }
    std::optional<FileHandle> found = OpenFound(data.directory(), state.name);
    if (found && TakeOverAbandoned(state, std::move(*found))) return;
  }
  ThrowInUse(data.directory().NameOf(state.name));
}

void DeleteOwnMarker(MarkerState& state) {
  if (!state.own) return;
  // Deleted while still locked, so no copy takes it over on its way out.
  RemoveFileAt(*state.directory, state.name);  // already gone is as good as deleted
  state.held = FileHandle();
  state.own = false;
}

}  // namespace veltrano
