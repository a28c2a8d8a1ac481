// The vdir is opened once as a directory and every file is reached relative
// to that descriptor with O_NOFOLLOW, so a name swapped for a link by someone
// else can neither redirect a read nor a write. The directory is synced once
// after the renames and removals.
#include "ical/vdir_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_set>

#include "store/file_ops.h"
#include "store/io_error.h"

namespace veltrano::ical {
namespace {

constexpr std::string_view kExtension = ".ics";
// A vdir item is a few hundred bytes; a bigger file of our name is not ours.
constexpr std::size_t kLargestItem = 64 * 1024;

class Vdir {
 public:
  explicit Vdir(const std::string& path) : path_(path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(errno, path + ": mkdir");
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowErrno(errno, path);
    dir_ = FileHandle(fd, path);
  }

  std::string Name(std::string_view file) const { return path_ + "/" + std::string(file); }

  // The file's bytes; nothing when it is absent, not a regular file, or too big.
  std::optional<std::string> Read(const std::string& file) const {
    const int fd = ::openat(dir_.fd(), file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return std::nullopt;
      if (errno == ELOOP) return std::string("\0link", 5);  // never equal to an item
      ThrowErrno(errno, Name(file));
    }
    FileHandle handle(fd, Name(file));
    const struct stat info = StatOpenFile(handle);
    if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > kLargestItem) {
      return std::string("\0other", 6);
    }
    std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
    bytes.resize(ReadAt(handle, bytes.data(), bytes.size(), 0));
    return bytes;
  }

  void Replace(const std::string& file, std::string_view content) {
    const std::string temporary = ".velcal-" + std::to_string(::getpid()) + "-" + file + ".tmp";
    ::unlinkat(dir_.fd(), temporary.c_str(), 0);  // a leftover of a dead process with our pid
    const int fd = ::openat(dir_.fd(), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) ThrowErrno(errno, Name(temporary));
    FileHandle handle(fd, Name(temporary));
    try {
      WriteAt(handle, content.data(), content.size(), 0);
      SyncFile(handle);
      handle.Close();
      if (::renameat(dir_.fd(), temporary.c_str(), dir_.fd(), file.c_str()) != 0) {
        ThrowErrno(errno, Name(file) + ": rename");
      }
    } catch (...) {
      ::unlinkat(dir_.fd(), temporary.c_str(), 0);
      throw;
    }
    changed_ = true;
  }

  void Remove(const std::string& file) {
    if (::unlinkat(dir_.fd(), file.c_str(), 0) != 0 && errno != ENOENT) {
      ThrowErrno(errno, Name(file) + ": remove");
    }
    changed_ = true;
  }

  std::vector<std::string> ItemFiles() const {
    const int fd = ::openat(dir_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowErrno(errno, path_);
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
      ::close(fd);
      ThrowErrno(errno, path_);
    }
    std::vector<std::string> files;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name.size() > kExtension.size() && name.ends_with(kExtension) && name[0] != '.') {
        files.emplace_back(name);
      }
    }
    ::closedir(listing);
    return files;
  }

  void Finish() {
    if (changed_) SyncFile(dir_);
    dir_.Close();
  }

 private:
  std::string path_;
  FileHandle dir_;
  bool changed_ = false;
};

// The position just past "DTSTAMP:" at a line start, and the end of that line.
std::pair<std::size_t, std::size_t> StampValue(std::string_view text) {
  constexpr std::string_view kStamp = "\nDTSTAMP:";
  const std::size_t at = text.find(kStamp);
  if (at == std::string_view::npos) return {std::string_view::npos, std::string_view::npos};
  const std::size_t value = at + kStamp.size();
  const std::size_t end = text.find('\r', value);
  return {value, end == std::string_view::npos ? text.size() : end};
}

}  // namespace

bool SameEventContent(std::string_view a, std::string_view b) {
  const auto [aValue, aEnd] = StampValue(a);
  const auto [bValue, bEnd] = StampValue(b);
  if (aValue == std::string_view::npos || bValue == std::string_view::npos) return a == b;
  return a.substr(0, aValue) == b.substr(0, bValue) && a.substr(aEnd) == b.substr(bEnd);
}

VdirChanges WriteVdir(const std::string& directory, const std::vector<VdirItem>& items,
                      const VdirClaim& claims) {
  Vdir vdir(directory);
  VdirChanges changes;
  std::unordered_set<std::string> wanted;
  wanted.reserve(items.size());
  for (const VdirItem& item : items) {
    std::string file = item.uid + std::string(kExtension);
    const auto existing = vdir.Read(file);
    if (existing && SameEventContent(*existing, item.content)) {
      ++changes.unchanged;
    } else {
      vdir.Replace(file, item.content);
      ++changes.written;
    }
    wanted.insert(std::move(file));
  }
  for (const std::string& file : vdir.ItemFiles()) {
    const std::string_view uid = std::string_view(file).substr(0, file.size() - kExtension.size());
    if (!wanted.contains(file) && claims(uid)) {
      vdir.Remove(file);
      ++changes.removed;
    }
  }
  vdir.Finish();
  return changes;
}

}  // namespace veltrano::ical
