// The stamp of an open file, from statx where the kernel gives it (with the
// birth time), else from fstat.
#include "store/file_state.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <optional>

namespace veltrano {
namespace {

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

timespec TimeOf(const statx_timestamp& stamp) {
  return timespec{static_cast<time_t>(stamp.tv_sec), static_cast<long>(stamp.tv_nsec)};
}

// Where statx is missing (an old kernel, a filter that refuses it), fstat says
// all but the birth time.
FileState StateFromStat(const FileHandle& file) {
  const struct stat info = StatOpenFile(file);
  FileState state;
  state.device = info.st_dev;
  state.inode = info.st_ino;
  state.size = info.st_size;
  state.modified = info.st_mtim;
  state.changed = info.st_ctim;
  state.mode = info.st_mode;
  state.owner = info.st_uid;
  state.group = info.st_gid;
  return state;
}

}  // namespace

bool FileState::SameFile(const FileState& other) const {
  return device == other.device && inode == other.inode && bornNanoseconds == other.bornNanoseconds;
}

bool FileState::Unchanged(const FileState& other) const {
  return SameWrites(other) && changed == other.changed;
}

bool FileState::SameWrites(const FileState& other) const {
  return SameFile(other) && size == other.size && modified == other.modified;
}

bool FileState::HasFineTimes() const { return modified.tv_nsec != 0 || changed.tv_nsec != 0; }

FileState StateOf(const FileHandle& file) {
  const std::optional<struct statx> found = StatxOpenFile(file);
  if (!found) return StateFromStat(file);
  const struct statx& info = *found;
  FileState state;
  state.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  state.inode = info.stx_ino;
  if (info.stx_mask & STATX_BTIME) {
    state.bornNanoseconds = info.stx_btime.tv_sec * 1'000'000'000LL + info.stx_btime.tv_nsec;
  }
  state.size = static_cast<off_t>(info.stx_size);
  state.modified = TimeOf(info.stx_mtime);
  state.changed = TimeOf(info.stx_ctime);
  state.mode = info.stx_mode;
  state.owner = info.stx_uid;
  state.group = info.stx_gid;
  return state;
}

}  // namespace veltrano
