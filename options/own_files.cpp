/*
 * Locates the running program through /proc and opens files for it that pass an ownership and
 * permission check. Open resolves the path once, and the checks that follow ask the descriptor.
 * The fstat result goes through Distrusted, which adds a regular-file test and wording for the
 * user to the verdict of DistrustOf. Moving an OwnFile hands the descriptor on, and the last
 * holder closes it unless it was released.
 */
#include "options/own_files.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace veltrano {

OwnProgram OwnProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating zero, so the string is built from the returned length.
  if (length < 0) return {"", errno};
  return {std::string(path, static_cast<std::size_t>(length)), 0};
}

namespace {

// A user's private group: the user's own group, of the user's name, that
// lists no other member.
bool IsOwnPrivateGroup(gid_t gid) {
  if (gid != ::getegid()) return false;
  const struct passwd* user = ::getpwuid(::geteuid());
  const struct group* group = ::getgrgid(gid);
  if (user == nullptr || group == nullptr || std::strcmp(user->pw_name, group->gr_name) != 0) return false;
  for (char** member = group->gr_mem; *member != nullptr; ++member) {
    // The user's own name may stand in the list; a single other name makes the group shared.
    if (std::strcmp(*member, user->pw_name) != 0) return false;
  }
  return true;
}

std::string Distrusted(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  switch (DistrustOf(info)) {
    case Distrust::None: return "";
    case Distrust::OtherOwner: return "owned by another user";
    case Distrust::WritableByEveryUser:
    case Distrust::WritableByItsGroup: return "writable by other users";
  }
  return "";
}

}  // namespace

Distrust DistrustOf(const struct stat& info) {
  // Root's files pass for any user. Mode 0664 passes only with the user's private group, while
  // 0666 is refused whatever the group.
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) return Distrust::OtherOwner;
  if ((info.st_mode & S_IWOTH) != 0) return Distrust::WritableByEveryUser;
  if ((info.st_mode & S_IWGRP) != 0 && !IsOwnPrivateGroup(info.st_gid)) return Distrust::WritableByItsGroup;
  return Distrust::None;
}

OwnFile OwnFile::Open(const std::string& path) {
  OwnFile file;
  // O_NONBLOCK: a FIFO planted at the name must not stop the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // ENOTDIR means a parent in the path is no directory, so the file cannot exist. ELOOP is what
    // O_NOFOLLOW gives when the last component is a link.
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

// The source is left with -1, so only one of the two destructors closes the descriptor.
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
