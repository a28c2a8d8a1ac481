// Following a link: read it once, open the directory it names relative to the
// link's own, and look at the last part of the name there; repeated for a
// link that names another link.
#include "store/file_location.h"

#include <sys/stat.h>

#include <cerrno>

#include "store/io_error.h"
#include "store/named_path.h"

namespace veltrano {
namespace {

// More than this many links in a row is a loop, or a trap.
constexpr int kMostLinks = 8;

bool IsForeignLink(const struct stat& link) {
  return S_ISLNK(link.st_mode) && !IsTrustedLinkOwner(link.st_uid);
}

[[noreturn]] void ThrowNotFollowed(const std::string& name, const std::string& why) {
  throw IoError(ErrorNumberFromErrno(ELOOP), name + ": " + why);
}

}  // namespace

FileLocation FileLocation::Resolve(const Directory& directory, const std::string& name) {
  FileLocation location(&directory, name);
  for (int links = 0;; ++links) {
    // The owner judged and the target followed are of one link.
    const NamedEntry named = EntryAt(location.directory(), location.name());
    if (!named.info || !S_ISLNK(named.info->st_mode)) return location;
    if (IsForeignLink(*named.info)) {
      ThrowNotFollowed(location.Shown(), "a symbolic link that belongs to another user is not followed");
    }
    if (links == kMostLinks) ThrowNotFollowed(location.Shown(), "too many symbolic links in a row");
    location.FollowLink(named.linkTarget);
  }
}

void FileLocation::FollowLink(const std::string& target) {
  const std::string::size_type slash = target.rfind('/');
  std::string last = slash == std::string::npos ? target : target.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    ThrowNotFollowed(Shown(), "a symbolic link to a directory");
  }
  if (slash != std::string::npos) {
    const std::string folder = slash == 0 ? std::string("/") : target.substr(0, slash);
    linkedDirectory_ = Directory::OpenAt(directory(), folder);
  }
  name_ = std::move(last);
}

bool FileLocation::Names(const FileHandle& file) const {
  const auto named = StatLinkAt(directory(), name_);
  const struct stat opened = StatOpenFile(file);
  return named && !S_ISLNK(named->st_mode) && named->st_dev == opened.st_dev &&
         named->st_ino == opened.st_ino;
}

}  // namespace veltrano
