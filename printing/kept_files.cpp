// The kept-file test: stats of the path and its directory before opening, one
// listing of the data directory (only names the program keeps are looked at),
// so its cost is a directory read per report or tape line, never a file's bytes.
#include "printing/kept_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace veltrano {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kept file in `dataDirectory` that `file` is, under whatever name.
std::optional<std::string> KeptFileThatIs(const struct stat& file, const std::string& dataDirectory) {
  const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(dataDirectory.c_str()));
  if (!directory) return std::nullopt;
  const int directoryFd = ::dirfd(directory.get());
  while (const dirent* entry = ::readdir(directory.get())) {
    if (!IsKeptFileName(entry->d_name)) continue;
    struct stat kept{};
    // Followed: vl.dat may be a link to the file that is the data.
    if (::fstatat(directoryFd, entry->d_name, &kept, 0) == 0 && SameFile(kept, file)) return entry->d_name;
  }
  return std::nullopt;
}

}  // namespace

bool IsKeptFileName(std::string_view name) {
  return name.starts_with("vl.") || (name.size() > 4 && name.ends_with(".use"));
}

std::optional<std::string> KeptFileAtPath(const std::string& path, const std::string& dataDirectory) {
  struct stat existing{};
  if (::stat(path.c_str(), &existing) == 0) return KeptFileThatIs(existing, dataDirectory);
  const std::string name = NamePart(path);
  if (!IsKeptFileName(name)) return std::nullopt;
  struct stat directory{};
  struct stat data{};
  if (::stat(DirectoryPart(path).c_str(), &directory) != 0 || ::stat(dataDirectory.c_str(), &data) != 0) {
    return std::nullopt;
  }
  if (!SameFile(directory, data)) return std::nullopt;
  return name;
}

std::optional<std::string> KeptFileOpenAs(int fd, const std::string& dataDirectory) {
  struct stat opened{};
  if (::fstat(fd, &opened) != 0) return std::nullopt;
  return KeptFileThatIs(opened, dataDirectory);
}

}  // namespace veltrano
