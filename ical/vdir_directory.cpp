// The directory is opened once and every file reached relative to it.
#include "ical/vdir_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "store/file_kind.h"
#include "store/io_error.h"
#include "store/named_path.h"
#include "store/replacement_file.h"

namespace veltrano::ical {

namespace {

// The vdir `path` names, made first when it does not exist.
Directory OpenVdir(const std::string& path) {
  // Without `info` nothing exists under that name yet. After making the directory the path is
  // resolved again, so that EnterNamedDirectory works from what is there now and not from the
  // earlier, empty answer.
  NamedPath named = ResolveNamedPath(path);
  if (!named.info) {
    MakeDirectoryAt(named.directory, named.name, 0700);
    named = ResolveNamedPath(path);
  }
  return EnterNamedDirectory(named);
}

constexpr std::string_view kTemporaryPrefix = ".velcal-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// Replace's temporary name for `file`: dot-named (no item), and of this
// process's own.
std::string TemporaryNameOf(const std::string& file) {
  // The process id keeps two processes that replace the same file from writing into one temporary.
  // For "a.ics" process 4711 uses ".velcal-4711-a.ics.tmp". IsTemporaryName must change along with
  // this pattern.
  return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" + file + std::string(kTemporarySuffix);
}

// Whether `name` is of TemporaryNameOf's pattern (of any process).
bool IsTemporaryName(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  const std::size_t digits = name.find_first_not_of("0123456789");
  // For ".velcal-4711-a.ics.tmp" the remainder "4711-a.ics.tmp" has 4 digits and 14 characters,
  // more than 4 + 1 + 4, so a file name lies between. "4711-.tmp" has just 9 and is refused.
  return digits > 0 && digits != std::string_view::npos && name[digits] == '-' &&
         name.size() > digits + 1 + kTemporarySuffix.size();
}

// Equal moments are not before each other, so a file changed exactly at the cutoff stays.
bool IsBefore(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

VdirDirectory::VdirDirectory(const std::string& path) : path_(path), dir_(OpenVdir(path)) {}

std::optional<VdirDirectory::File> VdirDirectory::Read(const std::string& file, std::size_t largest) const {
  // O_NOFOLLOW makes a link fail with ELOOP. O_NONBLOCK lets a FIFO without a writer open at once,
  // where the call would otherwise hang; the type check below then reports it.
  OpenAttempt opened = TryOpenAt(dir_, file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!opened.file) {
    if (opened.error == ENOENT) return std::nullopt;
    if (opened.error == ELOOP) return File{{}, "a symbolic link, not followed"};
    if (opened.error == ENXIO) return File{{}, "a socket, not a file"};
    ThrowErrno(opened.error, Name(file) + ": open");
  }
  const FileHandle& handle = *opened.file;
  // The open file is examined, not its name, so the checks hold for the very file that is read,
  // even if the name is swapped meanwhile.
  const struct stat info = StatOpenFile(handle);
  if (!S_ISREG(info.st_mode)) return File{{}, std::string(FileKindText(info.st_mode)) + ", not a file"};
  // Several links alone are no obstacle: the user's own hard-linked file is still read.
  if (info.st_nlink > 1 && info.st_uid != ::geteuid()) {
    return File{{}, "a file with other names (hard links) that belongs to another user (uid " +
                        std::to_string(info.st_uid) + "), not read"};
  }
  // Tested before the buffer is sized, so a huge file costs no memory.
  if (static_cast<std::size_t>(info.st_size) > largest) {
    return File{{}, "larger than " + std::to_string(largest) + " bytes, not read"};
  }
  File read;
  read.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  // The buffer shrinks to what was really read. A file cut short since the stat gives fewer bytes;
  // one that grew gives at most one byte beyond its earlier size.
  read.bytes.resize(ReadAt(handle, read.bytes.data(), read.bytes.size(), 0));
  return read;
}

void VdirDirectory::Replace(const std::string& file, std::string_view content) {
  ReplacementFile replacement(dir_, file, TemporaryNameOf(file), 0600);
  replacement.Append(content);
  replacement.Commit();
  // Reached only once Commit has returned; a replacement that throws does not mark the directory
  // changed.
  changed_ = true;
}

void VdirDirectory::Remove(const std::string& file) {
  RemoveFileAt(dir_, file);
  // Set even if the file was already absent, which costs at most a needless sync in Finish.
  changed_ = true;
}

std::vector<std::string> VdirDirectory::ItemFiles() const {
  std::vector<std::string> files;
  for (std::string& name : ListNamesThroughSeam(dir_)) {
    // The size must exceed the extension's, so a bare ".ics" is no item and callers can cut the
    // extension off and still have a UID. The names are a finished list, so a caller may remove
    // files while walking it.
    if (name.size() > kItemExtension.size() && name.ends_with(kItemExtension) && name[0] != '.') {
      files.push_back(std::move(name));
    }
  }
  return files;
}

int VdirDirectory::RemoveTemporariesOlderThan(const struct timespec& moment) {
  int removed = 0;
  for (const std::string& name : ListNamesThroughSeam(dir_)) {
    if (!IsTemporaryName(name)) continue;
    const auto info = StatLinkAt(dir_, name);
    // Whatever has vanished since the listing, is no regular file or belongs to someone else is
    // passed over. The age test spares a temporary that a running process may still be writing,
    // provided `moment` lies far enough back.
    if (!info || !S_ISREG(info->st_mode) || info->st_uid != ::geteuid() || !IsBefore(info->st_mtim, moment)) {
      continue;
    }
    removed += RemoveFileAt(dir_, name);
  }
  if (removed > 0) changed_ = true;
  return removed;
}

void VdirDirectory::Finish() {
  // Renames and removals are only sure to survive a crash once the directory itself is synced. No
  // destructor does this, so whoever changes files must call Finish last.
  if (changed_) SyncDirectory(dir_);
}

}  // namespace veltrano::ical
