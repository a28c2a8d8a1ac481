#include "options/own_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace veltrano {

OwnProgram OwnProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length < 0) return {"", errno};
  return {std::string(path, static_cast<std::size_t>(length)), 0};
}

namespace {

std::string Distrusted(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return "owned by another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by other users";
  return "";
}

}  // namespace

OwnFile OwnFile::Open(const std::string& path) {
  OwnFile file;
  // O_NONBLOCK: a FIFO planted at the name must not stop the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    file.missing_ = error == ENOENT || error == ENOTDIR;
    if (!file.missing_) file.refusal_ = error == ELOOP ? "a symbolic link" : std::strerror(error);
    return file;
  }
  struct stat info{};
  if (::fstat(fd, &info) != 0) {
    file.refusal_ = std::strerror(errno);
  } else {
    file.refusal_ = Distrusted(info);
  }
  if (file.refusal_.empty()) {
    file.fd_ = fd;
  } else {
    ::close(fd);
  }
  return file;
}

OwnFile::~OwnFile() {
  if (fd_ >= 0) ::close(fd_);
}

OwnFile::OwnFile(OwnFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), missing_(other.missing_), refusal_(std::move(other.refusal_)) {}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    missing_ = other.missing_;
    refusal_ = std::move(other.refusal_);
  }
  return *this;
}

}  // namespace veltrano
