// Where the data of a name in a shared directory lies: the name itself, or,
// when it is a symbolic link that may be followed, the file the link names,
// found once. A link is followed only when it belongs to the user running the
// program or to root (the kernel's rule for links in sticky directories): in a
// shared directory anyone could point vl.dat at another user's file.
// Invariant: a FileLocation holds the directory of the file open (relative to
// the directory the name was looked up in, one lookup per link), so a later
// swap of any name on the way never moves it; what it names there is checked
// by device and inode before anything relies on it.
#pragma once

#include <optional>
#include <string>

#include "store/file_ops.h"

namespace veltrano {

class FileLocation {
 public:
  // `name` in `directory`, each link on the way followed once under the owner
  // rule (IoError 76 for a link of another user's, or a chain of more than a
  // few). The file itself need not exist.
  static FileLocation Resolve(const Directory& directory, const std::string& name);

  // The directory the file lies in, and its name there (not a link).
  const Directory& directory() const { return linkedDirectory_ ? *linkedDirectory_ : *base_; }
  const std::string& name() const { return name_; }
  // How messages name it.
  std::string Shown() const { return directory().NameOf(name_); }

  // Whether the name still names `file` itself, by device and inode, without
  // following a link put there since.
  bool Names(const FileHandle& file) const;

 private:
  FileLocation(const Directory* base, std::string name) : base_(base), name_(std::move(name)) {}
  // The place the link at this location, holding `target`, names.
  void FollowLink(const std::string& target);

  const Directory* base_;
  std::optional<Directory> linkedDirectory_;
  std::string name_;
};

}  // namespace veltrano
