// A vdir held open as one directory: its item files (".ics", no leading dot)
// listed, read, replaced and removed relative to that descriptor, with
// O_NOFOLLOW, so a name someone swapped for a link can redirect neither a read
// nor a write. The export and the sync both work through it.
// Invariants: a file is replaced by writing a temporary file (dot-named, so no
// reader takes it for an item) and renaming it into place, so a reader never
// sees half of one; the directory is synced once, by Finish, after changes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_ops.h"
#include "text/quoted_input.h"

namespace veltrano::ical {

inline constexpr std::string_view kItemExtension = ".ics";
// A vdir item is a few hundred bytes; a bigger file is no item of ours.
inline constexpr std::size_t kLargestItem = 64 * 1024;

class VdirDirectory {
 public:
  // Opens `path` (made, private to this user, when absent), each link on the
  // way under the owner rule (store/named_path.h); IoError when it cannot be
  // opened as a directory.
  explicit VdirDirectory(const std::string& path);

  const std::string& path() const { return path_; }
  // The directory held open, for the files kept beside the items (the lock).
  const Directory& directory() const { return dir_; }
  // `file` as messages name it (quoted when it holds what could steer a terminal).
  std::string Name(std::string_view file) const { return ShownName(path_ + "/" + std::string(file)); }

  // The file's bytes; nothing when it is absent. What is not read says what
  // it is instead: a link (never followed), a FIFO, a directory or device, a
  // file bigger than `largest`, or one with other names (hard links) that
  // belongs to another user, who may have linked a file the user may not
  // otherwise reach.
  struct File {
    std::string bytes;
    std::string notRead;  // "a symbolic link, not followed"; empty when read
    bool WasRead() const { return notRead.empty(); }
  };
  std::optional<File> Read(const std::string& file, std::size_t largest = kLargestItem) const;
  // Replaces (or makes) `file` by temporary name and rename.
  void Replace(const std::string& file, std::string_view content);
  // Removes `file`; an absent one is no error.
  void Remove(const std::string& file);
  // The item files' names, in no order.
  std::vector<std::string> ItemFiles() const;
  // Removes the temporary files Replace leaves when its process is killed:
  // those of its name pattern that belong to the running user and were last
  // changed before `moment`. How many it removed.
  int RemoveTemporariesOlderThan(const struct timespec& moment);
  // Syncs the directory when anything changed.
  void Finish();

 private:
  std::string path_;
  Directory dir_;
  bool changed_ = false;
};

}  // namespace veltrano::ical
