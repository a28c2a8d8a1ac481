// Thin, checked wrappers of the system's file calls for the store and the
// screens that write files (compaction, search results): each one passes the
// fault seam, retries EINTR, and throws IoError with the program's error
// number. Invariant: a FileHandle owns exactly one open descriptor or none.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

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
  const std::string& name() const { return name_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes and reports a failure (on network drives a full disk may show only here).
  void Close();

 private:
  int fd_ = -1;
  std::string name_;
};

FileHandle OpenFile(const std::string& name, int flags, mode_t mode = 0666);
// As OpenFile, but an absent file (or directory on the way) gives nothing.
std::optional<FileHandle> OpenIfExists(const std::string& name, int flags);

// Opens `name` without following a symbolic link there (O_NOFOLLOW). A link
// (ELOOP) and a name that is gone (ENOENT) come back as that errno and no
// descriptor, for the caller to report; every other failure throws.
struct NoFollowOpen {
  std::optional<FileHandle> file;
  int err = 0;
};
NoFollowOpen OpenWithoutFollowing(const std::string& name, int flags);

struct stat StatOpenFile(const FileHandle& file);
// Nothing when no such file exists.
std::optional<struct stat> StatPath(const std::string& name);
// As StatPath, but a symbolic link is described itself, not followed.
std::optional<struct stat> StatLink(const std::string& name);

// Reads up to `length` bytes at `offset`; fewer only at the end of the file.
std::size_t ReadAt(const FileHandle& file, void* buffer, std::size_t length, off_t offset);
void WriteAt(const FileHandle& file, const void* buffer, std::size_t length, off_t offset);
void SyncFile(const FileHandle& file);
// Sets the permission bits (a file that replaces another keeps its sharing).
void SetFileMode(const FileHandle& file, mode_t mode);

// Deletes `name`; false when it did not exist.
bool RemoveFile(const std::string& name);
// Replaces `to` by `from` in one step.
void RenameFile(const std::string& from, const std::string& to);
// Makes the entries of directory `name` (a rename, a new file) durable; a file
// system that cannot sync a directory (EINVAL on some network drives) still
// made the change.
void SyncDirectory(const std::string& name);
// Makes the current directory's entries (a rename, a new file) durable.
void SyncCurrentDirectory();

}  // namespace veltrano
