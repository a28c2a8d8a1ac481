// The book check costs one stat and, for a plain vl.dat, one record read,
// whatever the size of the file. A vl.dat reached through a link is left to
// the store's own rules for links and not judged here.
#include "velcal/book_check.h"

#include <fcntl.h>

#include <algorithm>
#include <span>

#include "options/data_directory_rule.h"
#include "store/deleted_days.h"
#include "store/file_ops.h"
#include "store/record_io.h"
#include "velcal/invocation.h"

namespace veltrano::velcal {
namespace {

// The commands that may make a book where there is none; every other one
// reads the book and refuses a directory without one.
constexpr std::string_view kCommandsThatMakeABook[] = {"import", "sync", "add"};
// These find their way back in vl.del, which may outlive a vl.dat lost.
constexpr std::string_view kCommandsOnDeletedDays[] = {"deleted", "restore"};

bool Among(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool Holds(const DataDirectory& data, const char* name) {
  return StatLinkAt(data.directory(), name).has_value();
}

// A day record has a day word the book can hold (or 0, emptied for
// deletion) and slots padded with blanks: at least a quarter of its text
// bytes are blanks or NULs even on a day of long texts, against one in a
// hundred or so for random bytes.
bool ReadsAsDayRecord(const DayRecord& record) {
  if (record.Day() != EmptiedRecordDay && !IsBookDay(record.Day())) return false;
  int blanks = 0;
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    const std::string_view text = record.At(k).View();
    blanks += static_cast<int>(std::count(text.begin(), text.end(), ' ') + std::count(text.begin(), text.end(), '\0'));
  }
  return blanks * 4 >= kSlotCount * kSlotWidth;
}

void RefuseUnlikeDayRecords(const DataDirectory& data) {
  const OpenAttempt opened = OpenWithoutFollowingAt(data.directory(), kDayFileName, O_RDONLY);
  if (!opened.file) return;  // a link, or gone meanwhile: the store decides
  const off_t length = StatOpenFile(*opened.file).st_size;
  if (length == 0) return;  // every day deleted
  const std::string why = length < static_cast<off_t>(kRecordSize)
                              ? "it is shorter than one record"
                              : (ReadsAsDayRecord(ReadRecordAt(*opened.file, 1)) ? "" : "its first record is none");
  if (why.empty()) return;
  throw CommandError(data.DayFilePath() + " does not hold day records (" + why +
                     "): not an appointment book, left alone");
}

}  // namespace

void RequireBook(std::string_view command, const DataDirectory& data) {
  if (Holds(data, kDayFileName)) {
    RefuseUnlikeDayRecords(data);
    return;
  }
  if (Among(kCommandsThatMakeABook, command)) return;
  if (Among(kCommandsOnDeletedDays, command) && Holds(data, kDeletedDaysFileName)) return;
  throw CommandError("no appointment book in " + ShownDataDirectory(data.path()) + " (no " + kDayFileName +
                     "): give --data DIR or set " + kDataEnvironmentVariable);
}

}  // namespace veltrano::velcal
