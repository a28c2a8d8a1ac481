// vl.id is written under a name of this process's own (created exclusively),
// synced, and linked to "vl.id": link never replaces an existing name, so a
// second writer's link fails and it reads the winner's id instead. The file is
// read with O_NOFOLLOW and checked to be a regular file.
#include "store/directory_id.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "store/file_kind.h"
#include "store/file_ops.h"
#include "store/io_error.h"

namespace veltrano {
namespace {

constexpr std::size_t kIdDigits = 16;
constexpr int kErrorBadFile = 54;  // "Bad file mode": not the file it should be

bool IsId(std::string_view text) {
  return text.size() == kIdDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string NewId() {
  std::array<unsigned char, kIdDigits / 2> random{};
  std::size_t got = 0;
  while (got < random.size()) {
    const ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, "getrandom");
    got += static_cast<std::size_t>(n);
  }
  std::string id;
  for (unsigned char byte : random) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    id += digits;
  }
  return id;
}

// The id in vl.id, nothing when there is no vl.id.
std::optional<std::string> ReadId(const Directory& directory) {
  const std::string shown = directory.NameOf(kDirectoryIdFileName);
  OpenAttempt opened = OpenWithoutFollowingAt(directory, kDirectoryIdFileName, O_RDONLY | O_NONBLOCK);
  if (opened.error == ENOENT) return std::nullopt;
  if (opened.error == ELOOP) {
    throw IoError(kErrorBadFile, shown + ": a symbolic link, not followed (the id must be a file of its own)");
  }
  std::optional<FileHandle>& file = opened.file;
  const struct stat info = StatOpenFile(*file);
  if (!S_ISREG(info.st_mode)) {
    throw IoError(kErrorBadFile, shown + ": " + FileKindText(info.st_mode) + ", not a file (the id must be a file of its own)");
  }
  char text[64];
  std::string_view id(text, ReadAt(*file, text, sizeof text, 0));
  if (id.ends_with('\n')) id.remove_suffix(1);
  if (!IsId(id)) throw IoError(kErrorBadFile, shown + ": not a data directory id (16 hexadecimal digits)");
  file->Close();
  return std::string(id);
}

void WriteIdFile(const Directory& directory) {
  const std::string own = std::string(kDirectoryIdFileName) + "." + std::to_string(::getpid());
  RemoveFileAt(directory, own);  // a leftover of a process that had this number before
  FileHandle file =
      OpenFileAt(directory, own, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  const std::string text = NewId() + "\n";
  try {
    WriteAt(file, text.data(), text.size(), 0);
    SyncFile(file);
    file.Close();
    if (::linkat(directory.fd(), own.c_str(), directory.fd(), kDirectoryIdFileName, 0) != 0 &&
        errno != EEXIST) {
      ThrowErrno(errno, directory.NameOf(kDirectoryIdFileName) + ": link");
    }
  } catch (...) {
    RemoveFileQuietlyAt(directory, own);
    throw;
  }
  RemoveFileAt(directory, own);
  SyncDirectory(directory);
}

}  // namespace

std::string DataDirectoryId(const DataDirectory& data) {
  if (auto id = ReadId(data.directory())) return *id;
  WriteIdFile(data.directory());
  if (auto id = ReadId(data.directory())) return *id;
  throw IoError(53, data.PathOf(kDirectoryIdFileName) + ": vanished as it was made");
}

}  // namespace veltrano
