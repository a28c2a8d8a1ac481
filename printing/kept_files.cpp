// The kept-file test: stats of the path and its directory before opening, one
// listing of the data directory (only names the program keeps are looked at),
// so its cost is a directory read per report or tape line, never a file's bytes.
#include "printing/kept_files.h"

#include <sys/stat.h>

#include "store/file_ops.h"
#include "store/io_error.h"

namespace veltrano {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
  const Directory::Attempt directory = Directory::TryOpen(dataDirectory);
  if (!directory.directory) return std::nullopt;
  std::vector<std::string> names;
  try {
    names = ListNames(*directory.directory);
  } catch (const IoError&) {
    return std::nullopt;  // a directory that cannot be listed holds nothing this could be
  }
  for (std::string& name : names) {
    if (!IsKeptFileName(name)) continue;
    // Followed: vl.dat may be a link to the file that is the data.
    const std::optional<struct stat> kept = QuietStatAt(*directory.directory, name);
    if (kept && SameFile(*kept, file)) return std::move(name);
  }
  return std::nullopt;
}

}  // namespace

bool IsKeptFileName(std::string_view name) {
  return name.starts_with("vl.") || (name.size() > 4 && name.ends_with(".use"));
}

std::optional<std::string> KeptFileAtPath(const std::string& path, const std::string& dataDirectory) {
  // Relative names lie in the working directory, as the destination is opened.
  const Directory::Attempt working = Directory::TryOpen(".");
  if (!working.directory) return std::nullopt;
  if (const auto existing = QuietStatAt(*working.directory, path)) return KeptFileThatIs(*existing, dataDirectory);
  const std::string name = NamePart(path);
  if (!IsKeptFileName(name)) return std::nullopt;
  const auto directory = QuietStatAt(*working.directory, DirectoryPart(path));
  const auto data = QuietStatAt(*working.directory, dataDirectory);
  if (!directory || !data || !SameFile(*directory, *data)) return std::nullopt;
  return name;
}

std::optional<std::string> KeptFileOpenAs(const FileHandle& file, const std::string& dataDirectory) {
  const std::optional<struct stat> opened = QuietStat(file);
  if (!opened) return std::nullopt;
  return KeptFileThatIs(*opened, dataDirectory);
}

}  // namespace veltrano
