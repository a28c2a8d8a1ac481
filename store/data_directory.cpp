// The data directory's one open descriptor and the memory of its vl.dat.
#include "store/data_directory.h"

#include <utility>

#include "store/file_memory.h"

namespace veltrano {

DataDirectory::DataDirectory(const std::string& path) : directory_(Directory::Open(path)) {}

DataDirectory::DataDirectory(Directory directory) : directory_(std::move(directory)) {}

// Defaulted here, where file_memory.h makes FileMemory complete; the header only forward-declares
// it, and unique_ptr cannot delete an incomplete type.
DataDirectory::~DataDirectory() = default;

FileMemory& DataDirectory::DayFile() {
  if (!dayFile_) dayFile_ = std::make_unique<FileMemory>();
  return *dayFile_;
}

DataDirectoryOpening OpenDataDirectory(const std::string& path) {
  Directory::Attempt attempt = Directory::TryOpen(path);
  if (!attempt.directory) return {nullptr, attempt.error};
  // Opening a directory needs read permission, reaching names inside it needs search permission,
  // so the first can succeed without the second.
  if (const int error = attempt.directory->SearchError()) return {nullptr, error};
  // Hands over the directory just checked; opening `path` again could reach another one.
  return {std::make_unique<DataDirectory>(std::move(*attempt.directory)), 0};
}

}  // namespace veltrano
