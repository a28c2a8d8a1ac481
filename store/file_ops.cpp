// Checked file calls. Each call first asks the fault seam, so a test can make
// any one of them fail with the errno it chooses; the real call's own errno is
// mapped the same way.
#include "store/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "store/fault_seam.h"
#include "store/io_error.h"

namespace veltrano {
namespace {

// Runs `call` (returning -1 with errno on failure) through the seam, retrying
// EINTR. The result, or minus the errno of the failure.
template <class Call>
long Attempt(Call&& call) {
  if (const int err = NextFileOperationFault()) return -err;
  for (;;) {
    const long result = call();
    if (result >= 0) return result;
    if (errno != EINTR) return -errno;
  }
}

template <class Call>
long Checked(const std::string& what, Call&& call) {
  const long result = Attempt(call);
  if (result < 0) ThrowErrno(static_cast<int>(-result), what);
  return result;
}

bool IsAbsence(int err) { return err == ENOENT || err == ENOTDIR; }

}  // namespace

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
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
  const int fd = std::exchange(fd_, -1);
  // The descriptor is gone whatever close says, so it is never closed twice.
  const int injected = NextFileOperationFault();
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno, name_ + ": close");
  if (injected) ThrowErrno(injected, name_ + ": close");
}

FileHandle OpenFile(const std::string& name, int flags, mode_t mode) {
  const long fd = Checked(name + ": open", [&] { return ::open(name.c_str(), flags | O_CLOEXEC, mode); });
  return FileHandle(static_cast<int>(fd), name);
}

std::optional<FileHandle> OpenIfExists(const std::string& name, int flags) {
  const long fd = Attempt([&] { return ::open(name.c_str(), (flags & ~O_CREAT) | O_CLOEXEC); });
  if (fd >= 0) return FileHandle(static_cast<int>(fd), name);
  if (IsAbsence(static_cast<int>(-fd))) return std::nullopt;
  ThrowErrno(static_cast<int>(-fd), name + ": open");
}

NoFollowOpen OpenWithoutFollowing(const std::string& name, int flags) {
  const long fd = Attempt([&] { return ::open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC); });
  if (fd >= 0) return {FileHandle(static_cast<int>(fd), name), 0};
  const int err = static_cast<int>(-fd);
  if (err == ELOOP || err == ENOENT) return {std::nullopt, err};
  ThrowErrno(err, name + ": open");
}

struct stat StatOpenFile(const FileHandle& file) {
  struct stat info {};
  Checked(file.name() + ": stat", [&] { return ::fstat(file.fd(), &info); });
  return info;
}

namespace {

template <class StatCall>
std::optional<struct stat> StatName(const std::string& name, StatCall&& statCall) {
  struct stat info {};
  const long result = Attempt([&] { return statCall(name.c_str(), &info); });
  if (result >= 0) return info;
  if (IsAbsence(static_cast<int>(-result))) return std::nullopt;
  ThrowErrno(static_cast<int>(-result), name + ": stat");
}

}  // namespace

std::optional<struct stat> StatPath(const std::string& name) { return StatName(name, ::stat); }

std::optional<struct stat> StatLink(const std::string& name) { return StatName(name, ::lstat); }

std::size_t ReadAt(const FileHandle& file, void* buffer, std::size_t length, off_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const long got = Checked(file.name() + ": read", [&] {
      return ::pread(file.fd(), bytes + done, length - done, offset + static_cast<off_t>(done));
    });
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void WriteAt(const FileHandle& file, const void* buffer, std::size_t length, off_t offset) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const long put = Checked(file.name() + ": write", [&] {
      return ::pwrite(file.fd(), bytes + done, length - done, offset + static_cast<off_t>(done));
    });
    done += static_cast<std::size_t>(put);
  }
}

void SyncFile(const FileHandle& file) {
  Checked(file.name() + ": sync", [&] { return ::fsync(file.fd()); });
}

void SetFileMode(const FileHandle& file, mode_t mode) {
  Checked(file.name() + ": set permissions", [&] { return ::fchmod(file.fd(), mode); });
}

bool RemoveFile(const std::string& name) {
  const long result = Attempt([&] { return ::unlink(name.c_str()); });
  if (result >= 0) return true;
  if (result == -ENOENT) return false;
  ThrowErrno(static_cast<int>(-result), name + ": delete");
}

void RenameFile(const std::string& from, const std::string& to) {
  Checked(from + ": rename", [&] { return ::rename(from.c_str(), to.c_str()); });
}

void SyncDirectory(const std::string& name) {
  FileHandle directory = OpenFile(name, O_RDONLY | O_DIRECTORY);
  try {
    SyncFile(directory);
  } catch (const IoError& error) {
    if (error.number() != ErrorNumberFromErrno(EINVAL)) throw;
  }
  directory.Close();
}

void SyncCurrentDirectory() {
  FileHandle directory = OpenFile(".", O_RDONLY | O_DIRECTORY);
  SyncFile(directory);
  directory.Close();
}

}  // namespace veltrano
