#include "store/replacement_file.h"

#include <fcntl.h>

#include <utility>

namespace veltrano {

ReplacementFile::ReplacementFile(const Directory& directory, std::string name, std::string temporary,
                                 mode_t mode)
    : directory_(directory), name_(std::move(name)), temporary_(std::move(temporary)) {
  RemoveFileAt(directory_, temporary_);  // a leftover of a dead process that had our pid
  file_ = OpenFileAt(directory_, temporary_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
}

ReplacementFile::~ReplacementFile() {
  // A failure before is the one to report.
  if (!committed_) RemoveFileQuietlyAt(directory_, temporary_);
}

void ReplacementFile::Append(std::string_view bytes) {
  WriteAt(file_, bytes.data(), bytes.size(), written_);
  written_ += static_cast<off_t>(bytes.size());
}

void ReplacementFile::Commit() {
  SyncFile(file_);
  file_.Close();
  RenameFileAt(directory_, temporary_, name_);
  committed_ = true;
}

}  // namespace veltrano
