// A file that replaces another whole: written under a temporary name in the
// same directory, synced, and renamed over the name it replaces, so a reader
// sees the old file or the new one, never half of one. Every call goes through
// file_ops, so the fault seam reaches each of them.
// Invariant: the temporary file exists only while the replacement is
// uncommitted and alive; a failure or an early end removes it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "store/file_ops.h"

namespace veltrano {

class ReplacementFile {
 public:
  // Makes `temporary` in `directory` afresh (a leftover of that name is
  // removed first; a link there is never followed), with `mode` as the umask
  // leaves it, to replace `name` on Commit.
  ReplacementFile(const Directory& directory, std::string name, std::string temporary, mode_t mode);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  const FileHandle& file() const { return file_; }
  // Writes `bytes` after those written before.
  void Append(std::string_view bytes);
  // Syncs and closes the new file and renames it over the name it replaces.
  void Commit();

 private:
  const Directory& directory_;
  std::string name_;
  std::string temporary_;
  FileHandle file_;
  off_t written_ = 0;
  bool committed_ = false;
};

}  // namespace veltrano
