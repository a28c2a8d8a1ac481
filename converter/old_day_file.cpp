// Listing by the directory's own order (readdir) with each name's kind and
// identity taken by lstat, all relative to the directory's descriptor; the name rule; and one read of the whole old file
// (65 x 67 bytes and one more, to notice a longer file) through a descriptor
// opened without following links, without waiting (a FIFO) and without taking
// a terminal, then checked against the listing.
#include "converter/old_day_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "calendar/day_numbers.h"
#include "store/file_ops.h"
#include "store/io_error.h"
#include "text/whole_number.h"

namespace veltrano {
namespace {

constexpr std::string_view kExtension = ".apt";
constexpr std::size_t kSlotBytes = static_cast<std::size_t>(kOldRecordCount) * kOldRecordSize;

bool EndsWithExtension(std::string_view name) {
  if (name.size() <= kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

struct FileKind {
  mode_t type;
  const char* why;
};

constexpr std::array<FileKind, 6> kRefusedKinds{{
    {S_IFLNK, "a symbolic link (links are never followed)"},
    {S_IFDIR, "a directory, not a file"},
    {S_IFIFO, "a FIFO (named pipe), not a file"},
    {S_IFSOCK, "a socket, not a file"},
    {S_IFCHR, "a device, not a file"},
    {S_IFBLK, "a device, not a file"},
}};

// Why a file of this mode is no old day file; empty for a regular file.
std::string RefusalForKind(mode_t mode) {
  if (S_ISREG(mode)) return "";
  for (const FileKind& kind : kRefusedKinds) {
    if ((mode & S_IFMT) == kind.type) return kind.why;
  }
  return "not a regular file";
}

FileIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// What the descriptor turned out to be, compared with what the listing saw.
std::string RefusalForOpened(const struct stat& info, const ListedOldFile& listed) {
  const std::string kind = RefusalForKind(info.st_mode);
  if (!kind.empty()) return "replaced since it was listed by " + kind;
  if (IdentityOf(info) != listed.identity) return "replaced by another file since it was listed";
  if (info.st_nlink > 1) return "it has other names (hard links): copy it to a file of its own";
  return "";
}

}  // namespace

OldFileListing ListOldDayFiles(const Directory& directory) {
  OldFileListing listing;
  for (const std::string& name : ListNames(directory)) {
    if (!EndsWithExtension(name)) continue;
    // Gone between the listing and the look: another run took it.
    if (const std::optional<struct stat> info = StatLinkAt(directory, name)) {
      const std::string why = RefusalForKind(info->st_mode);
      if (why.empty()) {
        listing.files.push_back({name, IdentityOf(*info)});
      } else {
        listing.refused.push_back({name, why});
      }
    }
  }
  return listing;
}

OldFileDayReading OldFileDay(const std::string& name) {
  const std::string_view stem = std::string_view(name).substr(0, name.size() - kExtension.size());
  const bool negative = stem.starts_with('-');
  const std::string_view digits = stem.substr(negative ? 1 : 0);
  const bool decimal = !digits.empty() && digits.size() <= 6 &&
                       std::all_of(digits.begin(), digits.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
  if (!decimal) return {std::nullopt, "the name is not a day number"};
  int value = *WholeNumber<int>(digits);  // six digits at most: always a number
  if (negative) value = -value;
  if (!IsBookDay(value)) {
    return {std::nullopt, value == EmptiedRecordDay
                              ? "day 0 (" + FormatDate(EmptiedRecordDay) + ") cannot be stored"
                              : "day " + std::to_string(value) + " lies outside " + FormatDate(FirstFormattableDay) +
                                    " .. " + FormatDate(LastFormattableDay)};
  }
  return {static_cast<DayNumber>(value), {}};
}

OldFileReading ReadOldDayFile(const Directory& directory, const ListedOldFile& listed, DayNumber day) {
  OpenAttempt opened =
      OpenWithoutFollowingAt(directory, listed.name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!opened.file) {
    return {std::nullopt, opened.error == ELOOP ? "replaced since it was listed by a symbolic link"
                                              : "gone since it was listed"};
  }
  FileHandle& file = *opened.file;
  const std::string refused = RefusalForOpened(StatOpenFile(file), listed);
  if (!refused.empty()) return {std::nullopt, refused};

  OldDayContent content{DayRecord::Blank()};
  content.record.SetDay(day);
  // One byte more than 65 records tells a longer file.
  std::vector<char> bytes(kSlotBytes + 1);
  const std::size_t got = ReadAt(file, bytes.data(), bytes.size(), 0);
  file.Close();
  content.bytes = std::min(got, kSlotBytes);
  std::memcpy(content.record.slots.data(), bytes.data(), content.bytes);
  content.longer = got > kSlotBytes;
  return {content, ""};
}

Removal RemoveListedFile(const Directory& directory, const ListedOldFile& listed) {
  const std::optional<struct stat> now = StatLinkAt(directory, listed.name);
  if (!now) return Removal::AlreadyGone;
  if (!S_ISREG(now->st_mode) || IdentityOf(*now) != listed.identity) return Removal::Replaced;
  return RemoveFileAt(directory, listed.name) ? Removal::Removed : Removal::AlreadyGone;
}

std::string ShortFileNote(std::size_t bytes) {
  const std::size_t lines = bytes / kOldRecordSize;
  const std::size_t rest = bytes % kOldRecordSize;
  std::string note = "short file: " + std::to_string(lines) + " of the " + std::to_string(kOldRecordCount) + " lines";
  if (rest != 0) {
    note += " and " + std::to_string(rest) + " bytes of line " + std::to_string(lines + 1);
  }
  return note + "; the rest blank";
}

}  // namespace veltrano
