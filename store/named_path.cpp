// The walk: a queue of names still to look up and the directory they are
// looked up in; a link's target takes its place at the front of the queue,
// from the root or from the link's own directory.
#include "store/named_path.h"

#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

#include "store/io_error.h"

namespace veltrano {
namespace {

// The kernel's own limit for links met in one lookup.
constexpr int kMostLinks = 40;

// The names of `path` in order; "." parts dropped, but a path that ends in
// "/" ends in "." so that its last name must be a directory.
std::deque<std::string> NamesOf(const std::string& path) {
  std::deque<std::string> names;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    start = end + 1;
  }
  if (path.size() > 1 && path.ends_with('/')) names.push_back(".");
  return names;
}

bool OnlyTrustedUsersWrite(const struct stat& directory) {
  return IsTrustedLinkOwner(directory.st_uid) && (directory.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

class PathWalk {
 public:
  PathWalk(const std::string& given, LastLink last)
      : given_(given), last_(last), here_(Start(given)), left_(NamesOf(given)) {
    if (given.empty()) ThrowErrno(ENOENT, "''");
  }

  NamedPath Run() && {
    while (!left_.empty()) {
      std::string name = std::move(left_.front());
      left_.pop_front();
      HeldEntry held = HoldEntryAt(here_, name);
      if (!held.handle) {
        if (left_.empty()) return Reached(std::move(name), std::nullopt);
        ThrowErrno(ENOENT, given_);
      }
      const struct stat& info = *held.entry.info;
      if (S_ISLNK(info.st_mode)) {
        Judge(name, info);
        if (left_.empty() && last_ == LastLink::Keep) return Reached(std::move(name), info);
        if (IsOnProcFileSystem(here_)) {
          held = HoldFollowedAt(here_, name);
          if (!held.handle) ThrowErrno(ENOENT, given_);
          if (left_.empty()) return Reached(std::move(name), held.entry.info, /*kernelLink=*/true);
          if (!S_ISDIR(held.entry.info->st_mode)) ThrowErrno(ENOTDIR, given_);
          here_ = Directory::Adopt(std::move(*held.handle), here_.NameOf(name));
          continue;
        }
        Follow(held.entry.linkTarget);
        continue;
      }
      if (left_.empty()) return Reached(std::move(name), info);
      if (!S_ISDIR(info.st_mode)) ThrowErrno(ENOTDIR, given_);
      here_ = Directory::Adopt(std::move(*held.handle), here_.NameOf(name));
    }
    return Reached(".", StatDirectory(here_));
  }

 private:
  static Directory Start(const std::string& given) {
    return Directory::Open(given.starts_with('/') ? "/" : ".");
  }

  // `name` of the walk for a message: the given path, and the part of it (or
  // of a link's target) where the walk stopped when that is another.
  std::string Where(const std::string& name) const {
    const std::string at = here_.NameOf(name);
    return at == given_ ? given_ : given_ + ": " + at;
  }

  [[noreturn]] void Refuse(const std::string& name, const std::string& why) const {
    throw IoError(ErrorNumberFromErrno(ELOOP), Where(name) + ": " + why);
  }

  // The owner rule, for the link `name` in the directory the walk is in.
  void Judge(const std::string& name, const struct stat& link) {
    if (IsTrustedLinkOwner(link.st_uid)) return;
    if (OnlyTrustedUsersWrite(StatDirectory(here_))) {
      throughOthersLink_ = true;
      return;
    }
    Refuse(name, "a symbolic link that belongs to another user (uid " + std::to_string(link.st_uid) +
                     ") in a directory others can write: not followed");
  }

  void Follow(const std::string& target) {
    if (++links_ > kMostLinks) {
      throw IoError(ErrorNumberFromErrno(ELOOP), given_ + ": too many symbolic links in a row");
    }
    if (target.starts_with('/')) here_ = Directory::Open("/");
    std::deque<std::string> names = NamesOf(target);
    left_.insert(left_.begin(), names.begin(), names.end());
  }

  NamedPath Reached(std::string name, std::optional<struct stat> info, bool kernelLink = false) {
    return {std::move(here_), std::move(name), info, throughOthersLink_, given_, kernelLink};
  }

  const std::string given_;
  const LastLink last_;
  Directory here_;
  std::deque<std::string> left_;
  int links_ = 0;
  bool throughOthersLink_ = false;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsTrustedLinkOwner(uid_t linkOwner) { return linkOwner == ::geteuid() || linkOwner == 0; }

NamedPath ResolveNamedPath(const std::string& path, LastLink last) {
  return PathWalk(path, last).Run();
}

Directory EnterNamedDirectory(const NamedPath& named) {
  if (!named.info) ThrowErrno(ENOENT, named.given);
  if (!S_ISDIR(named.info->st_mode)) ThrowErrno(ENOTDIR, named.given);
  HeldEntry held = named.kernelLink ? HoldFollowedAt(named.directory, named.name)
                                    : HoldEntryAt(named.directory, named.name);
  // Another directory or a link put in its place since the walk looked.
  if (!held.handle || !SameFile(*held.entry.info, *named.info)) {
    throw IoError(ErrorNumberFromErrno(ELOOP), named.given + ": replaced while it was opened: not followed");
  }
  return Directory::Adopt(std::move(*held.handle), named.given);
}

FileHandle OpenNamedFile(const std::string& path, int flags) {
  const NamedPath named = ResolveNamedPath(path);
  if (!named.info) ThrowErrno(ENOENT, path);
  if (S_ISDIR(named.info->st_mode)) ThrowErrno(EISDIR, path);
  FileHandle file = OpenFileAt(named.directory, named.name, flags | named.NoFollow());
  if (!SameFile(StatOpenFile(file), *named.info)) {
    throw IoError(ErrorNumberFromErrno(ELOOP), path + ": replaced while it was opened: not followed");
  }
  return file;
}

Directory OpenNamedDirectory(const std::string& path) {
  return EnterNamedDirectory(ResolveNamedPath(path));
}

}  // namespace veltrano
