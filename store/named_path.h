// A path the user named on a command line (a data directory, a vdir, a file
// to export into or import from), walked one name at a time from where the
// program started, so that a link someone else planted on the way cannot
// send a program run by this user (or root) into a place of their choosing.
// A link is followed only when it belongs to the user running the program or
// to root, or stands in a directory that only they can write (then nobody
// else can have put it there); any other link is refused with error 76,
// naming the path and why.
// Invariant: each directory on the way is held open and the next name looked
// up relative to it, never by the path again, so a name swapped after it was
// judged cannot redirect the walk; a NamedPath's name is never a link.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "store/file_ops.h"

namespace veltrano {

struct NamedPath {
  // The directory the last name lies in, held open, and that name there
  // ("." when the path ends in a directory of its own, as "/" or "dir/").
  Directory directory;
  std::string name;
  // What the name is; nothing when it does not exist (yet).
  std::optional<struct stat> info;
  // A link on the way belonged to another user (one allowed only for the
  // directory it stands in): not where the user named a FIFO or device.
  bool throughOthersLink = false;
  // The path as the user gave it, for messages.
  std::string given;
  // The name is a link of /proc (as /dev/stdout leads to), which only the
  // kernel can follow: opened following it, `info` being what it names.
  bool kernelLink = false;

  // O_NOFOLLOW, or nothing for a link only the kernel can follow.
  int NoFollow() const { return kernelLink ? 0 : O_NOFOLLOW; }

  // Whether what it names is a FIFO, a device or a socket: written into (or
  // refused), never replaced.
  bool IsSpecial() const {
    return info && (S_ISFIFO(info->st_mode) || S_ISCHR(info->st_mode) || S_ISBLK(info->st_mode) ||
                    S_ISSOCK(info->st_mode));
  }
  // Whether it may be written into as a FIFO or device: only one the user
  // named, never one reached through another user's link.
  bool NamedDirectly() const { return !throughOthersLink; }
};

// Walks `path`: every directory on the way is entered, each link judged by the
// owner rule and followed in place; the last name is judged and followed too
// when it is a link, but not entered. IoError for a refused link (76), a chain
// of too many links, or a directory on the way that is missing or no
// directory.
// With LastLink::Keep a link as the last name is judged but not followed:
// the NamedPath names the link itself, for a writer that replaces it.
enum class LastLink { Follow, Keep };
NamedPath ResolveNamedPath(const std::string& path, LastLink last = LastLink::Follow);

// The directory that `named` names, entered without following a link there
// (one swapped in since the walk is refused); IoError when it is absent or no
// directory.
Directory EnterNamedDirectory(const NamedPath& named);

// ResolveNamedPath and EnterNamedDirectory in one: the directory `path` names.
Directory OpenNamedDirectory(const std::string& path);

// The file `path` names, opened with `flags` (O_RDONLY, say) after the walk,
// without following a link put there since; IoError when it is absent, a
// directory, or no longer what the walk saw.
FileHandle OpenNamedFile(const std::string& path, int flags);

// Whether a link owned by `linkOwner` may be followed: the user's own or
// root's (the rule for vl.dat, whose directory may be shared).
bool IsTrustedLinkOwner(uid_t linkOwner);

}  // namespace veltrano
