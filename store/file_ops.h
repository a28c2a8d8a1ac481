// Thin, checked wrappers of the system's file calls: every system call the
// store makes on a file or a directory is here, so the fault seam is consulted
// in this one place. Each checked call passes the fault seam, retries EINTR,
// and throws IoError with the program's error number. Files are named relative
// to a Directory opened once, so a name swapped in a shared directory between
// two calls never sends a later call somewhere else.
// Invariant: a FileHandle owns exactly one open descriptor or none.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrano {

class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  // Closes unchecked: only paths that already failed get here with a descriptor.
  ~FileHandle();

  int fd() const { return fd_; }
  // The name messages give it.
  const std::string& name() const { return name_; }
  // Closes and reports a failure (on network drives a full disk may show only here).
  void Close();
  // Gives up the descriptor without closing it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
  std::string name_;
};

// A directory held open (O_PATH: no right to read it is needed, as for working
// in it by name) for the names in it.
class Directory {
 public:
  // Throws IoError when `path` cannot be opened as a directory.
  static Directory Open(const std::string& path);
  // As Open, for a caller that says the failure itself: the errno instead.
  struct Attempt;
  static Attempt TryOpen(const std::string& path);
  // 0 when names in it can be looked up (search permission), else the errno.
  int SearchError() const;
  // `path` taken from `base` (an absolute path from the root), in one lookup.
  static Directory OpenAt(const Directory& base, const std::string& path);
  // A directory already held open (an O_PATH handle the caller checked is a
  // directory), named `path` in messages.
  static Directory Adopt(FileHandle handle, std::string path);

  int fd() const { return handle_.fd(); }
  const std::string& path() const { return path_; }
  // How messages name the file `name` in it: the bare name in ".", else path/name.
  std::string NameOf(const std::string& name) const;

 private:
  Directory(FileHandle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}
  FileHandle handle_;
  std::string path_;
};

struct Directory::Attempt {
  std::optional<Directory> directory;
  int error = 0;
};

FileHandle OpenFileAt(const Directory& directory, const std::string& name, int flags,
                      mode_t mode = 0666);
// As OpenFileAt, but an absent file gives nothing.
std::optional<FileHandle> OpenIfExistsAt(const Directory& directory, const std::string& name,
                                         int flags);
// The descriptor, or the errno of the failure (the seam's, when one is armed),
// for callers that tell the failures apart themselves.
struct OpenAttempt {
  std::optional<FileHandle> file;
  int error = 0;
};
OpenAttempt TryOpenAt(const Directory& directory, const std::string& name, int flags);
// As TryOpenAt, but O_CREAT in `flags` makes an absent file, with `mode`.
OpenAttempt TryOpenOrCreateAt(const Directory& directory, const std::string& name, int flags, mode_t mode);
// Opens `name` without following a symbolic link there (O_NOFOLLOW). A link
// (ELOOP) and a name that is gone (ENOENT) come back as that errno and no
// descriptor, for the caller to report; every other failure throws.
OpenAttempt OpenWithoutFollowingAt(const Directory& directory, const std::string& name, int flags);

struct stat StatOpenFile(const FileHandle& file);
// The extended stat of an open file (birth time where kept); nothing where the
// system has no statx.
std::optional<struct statx> StatxOpenFile(const FileHandle& file);
// Nothing when no such file exists.
std::optional<struct stat> StatAt(const Directory& directory, const std::string& name);
// As StatAt, but a symbolic link is described itself, not followed.
std::optional<struct stat> StatLinkAt(const Directory& directory, const std::string& name);
// What `name` is, looked at once (held open as itself, never followed): its
// stat and, for a symbolic link, what the link holds, both of the same link,
// so a name swapped between two looks never lends one link's owner to
// another's target. No `info` when there is no such name.
struct NamedEntry {
  std::optional<struct stat> info;
  std::string linkTarget;
};
NamedEntry EntryAt(const Directory& directory, const std::string& name);
// As EntryAt, unseen by the seam, keeping the entry held open (O_PATH, never
// followed) for a walk that goes on from it; no `handle` when there is no
// such name.
struct HeldEntry {
  std::optional<FileHandle> handle;
  NamedEntry entry;
};
HeldEntry HoldEntryAt(const Directory& directory, const std::string& name);
// As HoldEntryAt, but a symbolic link there followed by the kernel: for the
// links of /proc (a descriptor's "pipe:[1234]"), which name no path.
HeldEntry HoldFollowedAt(const Directory& directory, const std::string& name);
// Whether the held directory lies on /proc, whose links only the kernel can follow.
bool IsOnProcFileSystem(const Directory& directory);
// What the held directory itself is (its owner and mode), unseen by the seam.
struct stat StatDirectory(const Directory& directory);
// Makes directory `name` in `directory`; false when the name already exists.
bool MakeDirectoryAt(const Directory& directory, const std::string& name, mode_t mode);

// Reads up to `length` bytes at `offset`; fewer only at the end of the file.
std::size_t ReadAt(const FileHandle& file, void* buffer, std::size_t length, off_t offset);
// Reads up to `length` bytes from where the file stands (a pipe or FIFO
// included); 0 at its end.
std::size_t ReadNext(const FileHandle& file, void* buffer, std::size_t length);
void WriteAt(const FileHandle& file, const void* buffer, std::size_t length, off_t offset);
// Writes `pieces` one after another from `offset` (as few calls as the system
// allows, each through the seam); the pieces themselves are left as they were.
void WriteVectorAt(const FileHandle& file, const std::vector<iovec>& pieces, off_t offset);
void SyncFile(const FileHandle& file);
// Sets the permission bits (a file that replaces another keeps its sharing).
void SetFileMode(const FileHandle& file, mode_t mode);
// A second descriptor of the same open file (its locks are shared with the
// first, and outlive the first's close).
FileHandle DuplicateFile(const FileHandle& file);
// Writes all `length` bytes from where the file stands (a pipe or FIFO included).
void WriteNext(const FileHandle& file, const void* buffer, std::size_t length);
// One write from where the file stands, for a caller that waits on a
// non-blocking descriptor itself: the bytes it took, or the errno (EAGAIN
// included) of its failure.
struct WriteAttempt {
  std::size_t written = 0;
  int error = 0;
};
WriteAttempt TryWriteNext(const FileHandle& file, const void* buffer, std::size_t length);
// Closes, for a caller that reports the failure itself: 0, or the errno of a
// failed close (a full disk on a network drive may show only here).
int TryClose(FileHandle& file);

// Deletes `name`; false when it did not exist.
bool RemoveFileAt(const Directory& directory, const std::string& name);
// Deletes `name` if it can, unchecked and unseen by the seam: the clean-up after
// a failure that is the one to report.
void RemoveFileQuietlyAt(const Directory& directory, const std::string& name);
// Replaces `to` by `from` in one step, both in `directory`.
void RenameFileAt(const Directory& directory, const std::string& from, const std::string& to);
// Makes the directory's entries (a rename, a new file) durable, where the file
// system can (EINVAL, "cannot", is no failure).
void SyncDirectory(const Directory& directory);
// The names of the ordinary files in `directory` (links not followed), in the
// order it lists them. Unseen by the seam.
std::vector<std::string> ListOrdinaryFiles(const Directory& directory);
// Every name in `directory` but "." and "..", in the order it lists them.
// Unseen by the seam.
std::vector<std::string> ListNames(const Directory& directory);
// As ListNames, through the seam: for a listing whose failure the caller
// reports like that of any other call.
std::vector<std::string> ListNamesThroughSeam(const Directory& directory);

// One attempt at a record lock (`command` F_SETLK or F_OFD_SETLK) through the
// seam: 0 when granted, else the errno of the refusal or failure.
int TryRecordLock(const FileHandle& file, int command, const struct flock& lock);
// The same without the seam, for an operation of many attempts (a lock waited
// for) that passed the seam once with PassFaultSeam.
int TryRecordLockUnseen(const FileHandle& file, int command, const struct flock& lock);
// Throws the fault armed for this operation on `file`, if any, as its failure.
void PassFaultSeam(const FileHandle& file, const std::string& operation);
// Who holds a lock that conflicts with `wanted` (`command` F_GETLK or
// F_OFD_GETLK; l_type F_UNLCK: nobody), unseen by the seam; nothing when the
// system cannot say.
std::optional<struct flock> QueryRecordLock(const FileHandle& file, int command,
                                            const struct flock& wanted);

}  // namespace veltrano

namespace veltrano {

// Calls for a cache beside vl.dat (vl.idx), whose failures change no outcome:
// unseen by the seam, retried on EINTR, and the errno returned instead of
// thrown (0 for success), so that a cache that cannot be read or written is
// simply not used.
OpenAttempt QuietOpenAt(const Directory& directory, const std::string& name, int flags,
                        mode_t mode = 0600);
// Reads exactly `length` bytes at `offset`: false on an error or a short read.
bool QuietReadAt(const FileHandle& file, void* buffer, std::size_t length, off_t offset);
// Writes all `length` bytes at `offset`: false on an error.
bool QuietWriteAt(const FileHandle& file, const void* buffer, std::size_t length, off_t offset);
std::optional<struct stat> QuietStat(const FileHandle& file);
// What `name` in `directory` (or the path itself, when absolute) is, a link
// followed; nothing when it cannot be said.
std::optional<struct stat> QuietStatAt(const Directory& directory, const std::string& name);
int QuietSetFileMode(const FileHandle& file, mode_t mode);
int QuietRenameAt(const Directory& directory, const std::string& from, const std::string& to);
// Closes; the errno of a failed close (0 when it closed cleanly).
int QuietClose(FileHandle& file);

}  // namespace veltrano
