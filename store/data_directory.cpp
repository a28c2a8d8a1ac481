// The data directory's one open descriptor.
#include "store/data_directory.h"

#include <cstring>
#include <utility>

#include "store/io_error.h"
#include "store/named_path.h"

namespace veltrano {

DataDirectory::DataDirectory(const std::string& path) : directory_(OpenNamedDirectory(path)) {}

DataDirectory::DataDirectory(Directory directory) : directory_(std::move(directory)) {}

DataDirectory::~DataDirectory() = default;

DataDirectoryOpening OpenDataDirectory(const std::string& path) {
  try {
    Directory directory = OpenNamedDirectory(path);
    // Opening alone does not settle that names inside can be reached, so a nonzero errno value
    // here also yields null data.
    if (const int error = directory.SearchError()) return {nullptr, path + ": " + std::strerror(error)};
    // Moves in the handle just checked instead of reopening path, so a name swapped meanwhile
    // cannot change which directory is kept.
    return {std::make_unique<DataDirectory>(std::move(directory)), {}};
  } catch (const IoError& error) {
    // Other exceptions, such as std::bad_alloc from make_unique, still reach the caller.
    return {nullptr, error.what()};
  }
}

}  // namespace veltrano
