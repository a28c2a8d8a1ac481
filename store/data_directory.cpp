// The data directory's one open descriptor and the memory of its vl.dat.
#include "store/data_directory.h"

#include "store/file_memory.h"

namespace veltrano {

DataDirectory::DataDirectory(const std::string& path) : directory_(Directory::Open(path)) {}

DataDirectory::~DataDirectory() = default;

FileMemory& DataDirectory::DayFile() {
  if (!dayFile_) dayFile_ = std::make_unique<FileMemory>();
  return *dayFile_;
}

}  // namespace veltrano
