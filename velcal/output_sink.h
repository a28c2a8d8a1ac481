// Where a command's output file goes, written in large pieces: a new file
// under a temporary name beside the target, renamed over it at Commit (a
// reader sees the old file or the new one whole, and a file kept private
// stays so), or standard output ("-"), a FIFO or a device as it goes. The
// path is walked under the owner rule of links (store/named_path.h) and
// everything after works from the directory that walk reached; a FIFO or
// device is written into only where the user named it, never through another
// user's link.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "store/file_ops.h"
#include "store/named_path.h"
#include "store/replacement_file.h"

namespace veltrano::velcal {

class OutputSink {
 public:
  // What Buffer() may hold before FlushIfFull writes it out.
  static constexpr std::size_t kFlushBytes = 1 << 20;

  OutputSink(const std::string& target, std::FILE* standardOutput);

  std::string& Buffer() { return buffer_; }
  void FlushIfFull() {
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  // Writes the rest and puts a new file in the target's place.
  void Commit();

 private:
  void Flush();
  static FileHandle OpenSpecial(const NamedPath& target);
  static const char* KindOf(const struct stat& info);

  std::optional<NamedPath> target_;
  std::optional<ReplacementFile> temporary_;  // an ordinary file's replacement
  std::FILE* stream_ = nullptr;
  FileHandle out_;  // a FIFO or device
  std::string buffer_;
};

}  // namespace veltrano::velcal
