// Listing by the directory's own order (readdir), the name rule, and one read
// of the whole old file (65 x 67 bytes and one more, to notice a longer file).
#include "converter/old_day_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>

#include "calendar/day_numbers.h"
#include "store/file_ops.h"
#include "store/io_error.h"

namespace veltrano {
namespace {

constexpr std::string_view kExtension = ".apt";

bool EndsWithExtension(std::string_view name) {
  if (name.size() <= kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

bool IsOrdinaryFile(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

std::vector<std::string> ListOldDayFiles() {
  std::unique_ptr<DIR, DirectoryCloser> directory(::opendir("."));
  if (!directory) ThrowErrno(errno, ".: list");
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (EndsWithExtension(name) && IsOrdinaryFile(name)) names.push_back(name);
    errno = 0;
  }
  if (errno != 0) ThrowErrno(errno, ".: list");
  return names;
}

std::optional<DayNumber> OldFileDay(const std::string& name, std::string& why) {
  const std::string_view stem = std::string_view(name).substr(0, name.size() - kExtension.size());
  const bool negative = stem.starts_with('-');
  const std::string_view digits = stem.substr(negative ? 1 : 0);
  const bool decimal = !digits.empty() && digits.size() <= 6 &&
                       std::all_of(digits.begin(), digits.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
  if (!decimal) {
    why = "the name is not a day number";
    return std::nullopt;
  }
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (negative) value = -value;
  if (value == 0) {
    why = "day 0 (12-31-1979) cannot be stored";
    return std::nullopt;
  }
  if (value < FirstFormattableDay || value > LastFormattableDay) {
    why = "day " + std::to_string(value) + " lies outside " + FormatDate(FirstFormattableDay) +
          " .. " + FormatDate(LastFormattableDay);
    return std::nullopt;
  }
  return static_cast<DayNumber>(value);
}

OldDayContent ReadOldDayFile(const std::string& name, DayNumber day) {
  constexpr std::size_t kSlotBytes = static_cast<std::size_t>(kOldRecordCount) * kOldRecordSize;
  OldDayContent content{DayRecord::Blank(), false};
  content.record.SetDay(day);
  // One byte more than 65 records tells a longer file.
  std::vector<char> bytes(kSlotBytes + 1);
  FileHandle file = OpenFile(name, O_RDONLY);
  const std::size_t got = ReadAt(file, bytes.data(), bytes.size(), 0);
  file.Close();
  std::memcpy(content.record.slots.data(), bytes.data(), std::min(got, kSlotBytes));
  content.longer = got > kSlotBytes;
  return content;
}

}  // namespace veltrano
