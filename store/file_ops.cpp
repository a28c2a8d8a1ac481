// Checked file calls. Each call first asks the fault seam, so a test can make
// any one of them fail with the errno it chooses; the real call's own errno is
// mapped the same way. The few calls that the seam does not see say so.
#include "store/file_ops.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <memory>
#include <string_view>
#include <utility>

#include "store/fault_seam.h"
#include "store/io_error.h"

namespace veltrano {
namespace {

// What one system call gave: its result (a descriptor, a count of bytes), or
// the errno of its failure.
struct CallResult {
  // Stays 0 on failure, so TryWriteNext can hand it on as "no bytes written" beside the errno.
  long value = 0;
  // 0 means success, which works because errno values are positive. NextFileOperationFault uses
  // the same convention.
  int error = 0;
  bool Failed() const { return error != 0; }
  int Descriptor() const { return static_cast<int>(value); }
};

// Runs `call` (returning -1 with errno on failure), retrying EINTR.
template <class Call>
CallResult Unseen(Call&& call) {
  for (;;) {
    // long takes both the int of a call such as openat and the ssize_t of pread, so one wrapper
    // serves descriptors and byte counts.
    const long result = call();
    // Zero is a success too: it is what fsync returns when done and what pread returns at the end
    // of the file.
    if (result >= 0) return {result, 0};
    // errno is read straight after the failed call, before anything else can change it. A retry
    // runs the same closure again, so a closure must not advance its own progress; the loops below
    // move `done` after the call has returned.
    if (errno != EINTR) return {0, errno};
  }
}

// As Unseen, through the seam first.
template <class Call>
CallResult Attempt(Call&& call) {
  // An injected fault replaces the real call, which is then not made. The seam is asked once per
  // Attempt, however often EINTR makes Unseen repeat the call.
  if (const int err = NextFileOperationFault()) return {0, err};
  return Unseen(call);
}

// As Attempt, a failure thrown as IoError; the call's result.
template <class Call>
long Checked(const std::string& what, Call&& call) {
  const CallResult result = Attempt(call);
  if (result.Failed()) ThrowErrno(result.error, what);
  return result.value;
}

// ENOTDIR counts as absence because a name such as "a/b" cannot exist when "a" is a plain file.
bool IsAbsence(int err) { return err == ENOENT || err == ENOTDIR; }

}  // namespace

// The source is left with -1, which its destructor skips, so one handle at a time owns the
// descriptor.
FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor that the handle is about to keep.
  if (this != &other) {
    // The old descriptor's close error is lost here, as in the destructor; a caller that must know
    // of it calls Close() first.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

void FileHandle::Close() {
  if (const int err = TryClose(*this)) ThrowErrno(err, name_ + ": close");
}

Directory Directory::Open(const std::string& path) {
  // Inside a member of Directory, Attempt names the nested result type and hides the function
  // template above.
  Attempt attempt = TryOpen(path);
  if (!attempt.directory) ThrowErrno(attempt.error, path + ": open");
  return std::move(*attempt.directory);
}

Directory::Attempt Directory::TryOpen(const std::string& path) {
  // O_PATH gives a handle that serves as a base for the *at calls and needs no read permission on
  // the directory itself. Opening it does not prove that names in it can be looked up; SearchError
  // tells that. The seam is not asked here.
  const CallResult opened = Unseen([&] { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  if (opened.Failed()) return {std::nullopt, opened.error};
  return {Directory(FileHandle(opened.Descriptor(), path), path), 0};
}

Directory Directory::OpenAt(const Directory& base, const std::string& path) {
  // openat ignores the base for an absolute path, and the shown name follows suit: "/srv/x" stays
  // as it is, while "sub" under "data" is shown as "data/sub".
  const std::string shown = path.starts_with('/') ? path : base.NameOf(path);
  const long fd = Checked(shown + ": open", [&] {
    return ::openat(base.fd(), path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  });
  return Directory(FileHandle(static_cast<int>(fd), shown), shown);
}

Directory Directory::Adopt(FileHandle handle, std::string path) {
  return Directory(std::move(handle), std::move(path));
}

int Directory::SearchError() const {
  // Asks for search permission on the held directory itself, whatever its name leads to by now.
  // With flags 0 the check is made for the real user id, not the effective one. The result is 0 or
  // the errno.
  return Unseen([&] { return ::faccessat(fd(), ".", X_OK, 0); }).error;
}

std::string Directory::NameOf(const std::string& name) const {
  // For "vl.dat": the path "." gives "vl.dat", "/" gives "/vl.dat" without a doubled slash, and
  // "data" gives "data/vl.dat".
  if (path_ == ".") return name;
  return path_.ends_with('/') ? path_ + name : path_ + "/" + name;
}

FileHandle OpenFileAt(const Directory& directory, const std::string& name, int flags,
                      mode_t mode) {
  const std::string shown = directory.NameOf(name);
  const long fd = Checked(shown + ": open", [&] {
    // `mode` counts only when `flags` hold O_CREAT (or O_TMPFILE), and the umask narrows it.
    // O_CLOEXEC keeps the descriptor out of programs started later.
    return ::openat(directory.fd(), name.c_str(), flags | O_CLOEXEC, mode);
  });
  return FileHandle(static_cast<int>(fd), shown);
}

OpenAttempt TryOpenAt(const Directory& directory, const std::string& name, int flags) {
  const CallResult opened =
      Attempt([&] { return ::openat(directory.fd(), name.c_str(), (flags & ~O_CREAT) | O_CLOEXEC); });
  if (opened.Failed()) return {std::nullopt, opened.error};
  return {FileHandle(opened.Descriptor(), directory.NameOf(name)), 0};
}

OpenAttempt TryOpenOrCreateAt(const Directory& directory, const std::string& name, int flags, mode_t mode) {
  const CallResult opened =
      Attempt([&] { return ::openat(directory.fd(), name.c_str(), flags | O_CLOEXEC, mode); });
  if (opened.Failed()) return {std::nullopt, opened.error};
  return {FileHandle(opened.Descriptor(), directory.NameOf(name)), 0};
}

OpenAttempt OpenWithoutFollowingAt(const Directory& directory, const std::string& name, int flags) {
  OpenAttempt attempt = TryOpenAt(directory, name, flags | O_NOFOLLOW);
  if (attempt.file) return {std::move(attempt.file), 0};
  // With O_NOFOLLOW, ELOOP is how the kernel reports a link as the last part of the name. These
  // two outcomes go back to the caller to decide on; any other error is thrown.
  if (attempt.error == ELOOP || attempt.error == ENOENT) return {std::nullopt, attempt.error};
  ThrowErrno(attempt.error, directory.NameOf(name) + ": open");
}

std::optional<FileHandle> OpenIfExistsAt(const Directory& directory, const std::string& name,
                                         int flags) {
  OpenAttempt attempt = TryOpenAt(directory, name, flags);
  // The move is spelled out because a member of a local object is not moved by itself on return.
  if (attempt.file) return std::move(attempt.file);
  // LockedFile::Open passes this on as "no file". A link met under O_NOFOLLOW gives ELOOP, which
  // is not absence and is thrown below.
  if (IsAbsence(attempt.error)) return std::nullopt;
  ThrowErrno(attempt.error, directory.NameOf(name) + ": open");
}

struct stat StatOpenFile(const FileHandle& file) {
  struct stat info {};
  // Asks the descriptor, so the answer is about the file that was opened even if its name has
  // since been given to another. FileLocation::Names relies on this difference.
  Checked(file.name() + ": stat", [&] { return ::fstat(file.fd(), &info); });
  return info;
}

std::optional<struct statx> StatxOpenFile(const FileHandle& file) {
  struct statx info {};
  const CallResult result = Attempt([&] {
    // The empty path with AT_EMPTY_PATH means the descriptor itself. A file system may have no
    // birth time to give, so stx_mask must be checked for STATX_BTIME before that field is used.
    return ::statx(file.fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info);
  });
  if (!result.Failed()) return info;
  // A kernel without statx is reported as "no answer", not as a failure of the file.
  if (result.error == ENOSYS) return std::nullopt;
  ThrowErrno(result.error, file.name() + ": stat");
}

namespace {

std::optional<struct stat> StatName(const Directory& directory, const std::string& name,
                                    int flags) {
  struct stat info {};
  const CallResult result = Attempt([&] { return ::fstatat(directory.fd(), name.c_str(), &info, flags); });
  if (!result.Failed()) return info;
  // When links are followed, a link whose target is missing ends here as well, since the kernel
  // reports ENOENT for it.
  if (IsAbsence(result.error)) return std::nullopt;
  ThrowErrno(result.error, directory.NameOf(name) + ": stat");
}

}  // namespace

std::optional<struct stat> StatAt(const Directory& directory, const std::string& name) {
  return StatName(directory, name, 0);
}

std::optional<struct stat> StatLinkAt(const Directory& directory, const std::string& name) {
  // Describes a link itself, so one with a missing target still gives a result.
  // FileLocation::Names needs this to notice a link put in the file's place.
  return StatName(directory, name, AT_SYMLINK_NOFOLLOW);
}

namespace {

// The entry `name` held as itself (or, with `follow` 0, what a link there
// names), its stat and link target taken from that one descriptor; `open` is
// Attempt or Unseen.
template <class OpenCall>
HeldEntry HoldEntry(const Directory& directory, const std::string& name, OpenCall&& open,
                    int follow = O_NOFOLLOW) {
  const std::string shown = directory.NameOf(name);
  const CallResult opened = open([&] {
    // O_PATH together with O_NOFOLLOW opens a link itself, where O_NOFOLLOW alone would fail with
    // ELOOP. The stat and the target below then belong to one entry even if the name is replaced
    // in between.
    return ::openat(directory.fd(), name.c_str(), O_PATH | follow | O_CLOEXEC);
  });
  if (opened.Failed()) {
    // The empty result has neither handle nor info; FileLocation::Resolve takes missing info as
    // the end of the chain.
    if (IsAbsence(opened.error)) return {};
    ThrowErrno(opened.error, shown + ": stat");
  }
  FileHandle entry(opened.Descriptor(), shown);
  struct stat info {};
  // Goes past the seam even when `open` is Attempt. For EntryAt a plain file is thus one seam step
  // (the open) and a link two (the open and the reading of its target).
  const CallResult looked = Unseen([&] { return ::fstatat(entry.fd(), "", &info, AT_EMPTY_PATH); });
  if (looked.Failed()) ThrowErrno(looked.error, shown + ": stat");
  HeldEntry held{std::nullopt, {info, {}}};
  if (S_ISLNK(info.st_mode)) {
    // readlinkat writes no terminating null and returns the length, so the buffer starts at
    // PATH_MAX bytes and is cut to that length below.
    std::string target(PATH_MAX, '\0');
    const CallResult length = open([&] {
      return ::readlinkat(entry.fd(), "", target.data(), target.size());
    });
    if (length.Failed()) ThrowErrno(length.error, shown + ": read link");
    target.resize(static_cast<std::size_t>(length.value));
    held.entry.linkTarget = std::move(target);
  }
  held.handle = std::move(entry);
  return held;
}

}  // namespace

NamedEntry EntryAt(const Directory& directory, const std::string& name) {
  // Only the stat and the link target are kept: the handle closes when this statement ends, so
  // nothing holds the entry afterwards. HoldEntryAt is for callers that need it held.
  return HoldEntry(directory, name, [](auto&& call) { return Attempt(call); }).entry;
}

HeldEntry HoldEntryAt(const Directory& directory, const std::string& name) {
  return HoldEntry(directory, name, [](auto&& call) { return Unseen(call); });
}

HeldEntry HoldFollowedAt(const Directory& directory, const std::string& name) {
  // A link with a missing target gives the empty result, because the open fails with ENOENT.
  return HoldEntry(directory, name, [](auto&& call) { return Unseen(call); }, 0);
}

bool IsOnProcFileSystem(const Directory& directory) {
  struct statfs info {};
  // A failed fstatfs counts as "not proc".
  return !Unseen([&] { return ::fstatfs(directory.fd(), &info); }).Failed() && info.f_type == PROC_SUPER_MAGIC;
}

struct stat StatDirectory(const Directory& directory) {
  struct stat info {};
  const CallResult looked = Unseen([&] { return ::fstatat(directory.fd(), "", &info, AT_EMPTY_PATH); });
  if (looked.Failed()) ThrowErrno(looked.error, directory.path() + ": stat");
  return info;
}

bool MakeDirectoryAt(const Directory& directory, const std::string& name, mode_t mode) {
  const CallResult made = Attempt([&] { return ::mkdirat(directory.fd(), name.c_str(), mode); });
  if (!made.Failed()) return true;
  // EEXIST says that the name is taken, not by what: false can also mean a plain file or a link
  // stands there.
  if (made.error == EEXIST) return false;
  ThrowErrno(made.error, directory.NameOf(name) + ": make directory");
}

std::size_t ReadAt(const FileHandle& file, void* buffer, std::size_t length, off_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const long got = Checked(file.name() + ": read", [&] {
      // pread may return less than asked, so each round continues where the last one stopped.
      // Asking for 100 bytes at offset 250 of a 300-byte file gives 50, then 0, and the result is
      // 50. A short result thus means the end of the file, which DayWordAt tests for; errors are
      // thrown.
      return ::pread(file.fd(), bytes + done, length - done, offset + static_cast<off_t>(done));
    });
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t ReadNext(const FileHandle& file, void* buffer, std::size_t length) {
  return static_cast<std::size_t>(
      Checked(file.name() + ": read", [&] { return ::read(file.fd(), buffer, length); }));
}

void WriteAt(const FileHandle& file, const void* buffer, std::size_t length, off_t offset) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const long put = Checked(file.name() + ": write", [&] {
      // When a later round fails, the bytes of earlier rounds are already in the file; the
      // exception does not undo them.
      return ::pwrite(file.fd(), bytes + done, length - done, offset + static_cast<off_t>(done));
    });
    done += static_cast<std::size_t>(put);
  }
}

void WriteVectorAt(const FileHandle& file, const std::vector<iovec>& pieces, off_t offset) {
  constexpr std::size_t kMostPieces = IOV_MAX;
  // A copy, because a partly written piece is shortened in place; the caller's pieces stay as they
  // were.
  std::vector<iovec> left(pieces);
  std::size_t first = 0;
  while (first < left.size()) {
    // The kernel refuses more than IOV_MAX pieces in one call, so longer lists go out in several.
    const std::size_t count = std::min(kMostPieces, left.size() - first);
    long put = Checked(file.name() + ": write",
                       [&] { return ::pwritev(file.fd(), left.data() + first, static_cast<int>(count), offset); });
    // With pieces of 10, 20 and 30 bytes and 25 written, the offset grows by 25, the first piece
    // is passed (15 left over), and the second then starts 15 bytes further on with 5 to go. Empty
    // pieces are passed too, since 0 >= 0.
    offset += put;
    // Past the pieces written whole, and into the one written in part.
    while (first < left.size() && put >= static_cast<long>(left[first].iov_len)) {
      put -= static_cast<long>(left[first].iov_len);
      ++first;
    }
    if (put > 0) {
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + put;
      left[first].iov_len -= static_cast<std::size_t>(put);
    }
  }
}

void SyncFile(const FileHandle& file) {
  // Makes the contents durable, not the file's name: after a create or a rename, SyncDirectory is
  // what covers the name.
  Checked(file.name() + ": sync", [&] { return ::fsync(file.fd()); });
}

void SetFileMode(const FileHandle& file, mode_t mode) {
  // fchmod sets exactly these bits, while a mode given at creation is narrowed by the umask.
  Checked(file.name() + ": set permissions", [&] { return ::fchmod(file.fd(), mode); });
}

FileHandle DuplicateFile(const FileHandle& file) {
  // The copy shares the open file with the original: its position, and any lock owned by the open
  // file, which lasts until both are closed. F_DUPFD_CLOEXEC is used because a plain dup would
  // drop the close-on-exec flag.
  const long fd = Checked(file.name() + ": duplicate", [&] { return ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0); });
  return FileHandle(static_cast<int>(fd), file.name());
}

void WriteNext(const FileHandle& file, const void* buffer, std::size_t length) {
  const auto* bytes = static_cast<const char*>(buffer);
  for (std::size_t done = 0; done < length;) {
    // Writes at the file's own position, which each write advances, so no offset is kept here.
    done += static_cast<std::size_t>(
        Checked(file.name() + ": write", [&] { return ::write(file.fd(), bytes + done, length - done); }));
  }
}

WriteAttempt TryWriteNext(const FileHandle& file, const void* buffer, std::size_t length) {
  // A single write: the count may be less than `length`, and the caller decides whether to go on
  // or how to take an error such as EAGAIN.
  const CallResult put = Attempt([&] { return ::write(file.fd(), buffer, length); });
  return {static_cast<std::size_t>(put.value), put.error};
}

int TryClose(FileHandle& file) {
  // The descriptor is gone whatever close says, so it is never closed twice.
  const int fd = file.Release();
  // The seam is asked before the close, but the close happens regardless, so an injected fault
  // leaks no descriptor. A real error takes precedence over the injected one.
  const int injected = NextFileOperationFault();
  // On Linux the descriptor is already free after EINTR. Calling close again could hit a
  // descriptor that another thread has just been given the same number for.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return injected;
}

bool RemoveFileAt(const Directory& directory, const std::string& name) {
  const CallResult result = Attempt([&] { return ::unlinkat(directory.fd(), name.c_str(), 0); });
  if (!result.Failed()) return true;
  // Narrower than IsAbsence: ENOTDIR is thrown here.
  if (result.error == ENOENT) return false;
  ThrowErrno(result.error, directory.NameOf(name) + ": delete");
}

// Neither throws nor asks the seam, so it can run while another failure is being handled without
// hiding it.
void RemoveFileQuietlyAt(const Directory& directory, const std::string& name) {
  ::unlinkat(directory.fd(), name.c_str(), 0);
}

void RenameFileAt(const Directory& directory, const std::string& from, const std::string& to) {
  // An existing `to` is replaced in one step, so others see the old file or the new one. A copy
  // that had opened the old file still holds it, which is why LockedFile::Open checks the name
  // again once it has the lock.
  Checked(directory.NameOf(from) + ": rename",
          [&] { return ::renameat(directory.fd(), from.c_str(), directory.fd(), to.c_str()); });
}

// The held descriptor is O_PATH, which cannot be synced or listed: both open
// the directory itself through it. A file system that cannot sync a directory
// (EINVAL on some network drives) still did what the sync was to make durable.
void SyncDirectory(const Directory& directory) {
  const long fd = Checked(directory.path() + ": open", [&] {
    return ::openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  FileHandle opened(static_cast<int>(fd), directory.path());
  const CallResult synced = Attempt([&] { return ::fsync(opened.fd()); });
  if (synced.Failed() && synced.error != EINVAL) ThrowErrno(synced.error, opened.name() + ": sync");
  // Closed explicitly so that a close error is reported; if the sync throws, the destructor closes
  // it. A full run takes three seam steps: open, sync and close.
  opened.Close();
}

namespace {

struct DirectoryCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

bool IsOrdinaryFileAt(int directoryFd, const char* name) {
  struct stat info {};
  // A name that vanished after it was listed fails the stat and counts as not ordinary. So does a
  // link, even one to a regular file.
  return ::fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// Each name of the directory but "." and "..", in its order, to `visit`;
// `open` is Attempt or Unseen.
template <class OpenCall, class Visit>
void ListEach(const Directory& directory, OpenCall&& open, Visit&& visit) {
  const std::string what = directory.path() + ": list";
  const CallResult opened = open([&] {
    // Opening "." anew gives the listing a position of its own, so each one starts at the first
    // entry.
    return ::openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  if (opened.Failed()) ThrowErrno(opened.error, what);
  std::unique_ptr<DIR, DirectoryCloser> listing(::fdopendir(opened.Descriptor()));
  if (!listing) {
    // fdopendir takes over the descriptor only when it succeeds, so here it must still be closed.
    // errno is saved first because close may change it.
    const int err = errno;
    ::close(opened.Descriptor());
    ThrowErrno(err, what);
  }
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // must be 0 before each call.
  errno = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(entry->d_name);
    // `visit` may leave errno set, as IsOrdinaryFileAt does for a name that has vanished; without
    // this the end of the list would look like a failure.
    errno = 0;
  }
  if (errno != 0) ThrowErrno(errno, what);
}

}  // namespace

std::vector<std::string> ListOrdinaryFiles(const Directory& directory) {
  std::vector<std::string> names;
  ListEach(directory, [](auto&& call) { return Unseen(call); }, [&](const char* name) {
    if (IsOrdinaryFileAt(directory.fd(), name)) names.emplace_back(name);
  });
  return names;
}

std::vector<std::string> ListNames(const Directory& directory) {
  std::vector<std::string> names;
  ListEach(directory, [](auto&& call) { return Unseen(call); }, [&](const char* name) { names.emplace_back(name); });
  return names;
}

std::vector<std::string> ListNamesThroughSeam(const Directory& directory) {
  std::vector<std::string> names;
  // Only the open of the directory goes through the seam; reading the entries does not.
  ListEach(directory, [](auto&& call) { return Attempt(call); }, [&](const char* name) { names.emplace_back(name); });
  return names;
}

int TryRecordLock(const FileHandle& file, int command, const struct flock& lock) {
  // An injected fault is returned like the kernel's own errno, and the lock is then not attempted.
  if (const int err = NextFileOperationFault()) return err;
  return TryRecordLockUnseen(file, command, lock);
}

void PassFaultSeam(const FileHandle& file, const std::string& operation) {
  // Lets an operation made of many unseen calls count as one step: AcquireLock asks here once and
  // then polls with TryRecordLockUnseen.
  if (const int err = NextFileOperationFault()) ThrowErrno(err, file.name() + ": " + operation);
}

int TryRecordLockUnseen(const FileHandle& file, int command, const struct flock& lock) {
  // fcntl takes a pointer it may write through, so it gets a copy. The result is 0 or the errno;
  // TryLock reads EAGAIN and EACCES as "held by another".
  struct flock asked = lock;
  return Unseen([&] { return ::fcntl(file.fd(), command, &asked); }).error;
}

std::optional<struct flock> QueryRecordLock(const FileHandle& file, int command,
                                            const struct flock& wanted) {
  struct flock answer = wanted;
  // The kernel overwrites `answer` with a lock that conflicts, or sets its type to F_UNLCK when
  // `wanted` could be granted. LockedFile::OthersWaiting therefore asks about an exclusive lock,
  // which the shared waiting sign conflicts with. A failed query gives nothing, which it takes as
  // nobody waiting.
  if (Unseen([&] { return ::fcntl(file.fd(), command, &answer); }).Failed()) return std::nullopt;
  return answer;
}

}  // namespace veltrano

namespace veltrano {

OpenAttempt QuietOpenAt(const Directory& directory, const std::string& name, int flags, mode_t mode) {
  const CallResult opened =
      Unseen([&] { return ::openat(directory.fd(), name.c_str(), flags | O_CLOEXEC, mode); });
  if (opened.Failed()) return {std::nullopt, opened.error};
  return {FileHandle(opened.Descriptor(), directory.NameOf(name)), 0};
}

bool QuietReadAt(const FileHandle& file, void* buffer, std::size_t length, off_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  for (std::size_t done = 0; done < length;) {
    const CallResult got = Unseen([&] {
      return ::pread(file.fd(), bytes + done, length - done, offset + static_cast<off_t>(done));
    });
    // Reaching the end early is a failure here, unlike in ReadAt: the caller gets all of `length`
    // or false, and after false the buffer may be partly filled.
    if (got.Failed() || got.value == 0) return false;
    done += static_cast<std::size_t>(got.value);
  }
  return true;
}

bool QuietWriteAt(const FileHandle& file, const void* buffer, std::size_t length, off_t offset) {
  const auto* bytes = static_cast<const char*>(buffer);
  for (std::size_t done = 0; done < length;) {
    const CallResult put = Unseen([&] {
      return ::pwrite(file.fd(), bytes + done, length - done, offset + static_cast<off_t>(done));
    });
    // A write that takes no bytes ends the loop as a failure, so it cannot spin. After false, part
    // of the data may already be in the file.
    if (put.Failed() || put.value == 0) return false;
    done += static_cast<std::size_t>(put.value);
  }
  return true;
}

std::optional<struct stat> QuietStat(const FileHandle& file) {
  struct stat info {};
  if (Unseen([&] { return ::fstat(file.fd(), &info); }).Failed()) return std::nullopt;
  return info;
}

std::optional<struct stat> QuietStatAt(const Directory& directory, const std::string& name) {
  struct stat info {};
  // Follows links, and gives the same empty answer for an absent name as for any other error.
  if (Unseen([&] { return ::fstatat(directory.fd(), name.c_str(), &info, 0); }).Failed()) return std::nullopt;
  return info;
}

int QuietSetFileMode(const FileHandle& file, mode_t mode) {
  return Unseen([&] { return ::fchmod(file.fd(), mode); }).error;
}

int QuietRenameAt(const Directory& directory, const std::string& from, const std::string& to) {
  return Unseen([&] { return ::renameat(directory.fd(), from.c_str(), directory.fd(), to.c_str()); }).error;
}

int QuietClose(FileHandle& file) {
  const int fd = file.Release();
  // A handle that holds no descriptor is a success, so closing it a second time does no harm.
  if (fd < 0) return 0;
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace veltrano
