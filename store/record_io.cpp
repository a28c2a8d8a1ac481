// Record-level I/O on an open vl.dat.
#include "store/record_io.h"

#include <unistd.h>

#include <cerrno>
#include <tuple>
#include <vector>

#include "store/io_error.h"

namespace veltrano {

namespace {

// EFBIG is the program's error 61: the file may not grow further.
[[noreturn]] void ThrowTooManyRecords(const FileHandle& file) {
  ThrowErrno(EFBIG, file.name() + ": more records than a record number can hold");
}

}  // namespace

// Integer division rounds to the nearest record: with 4,357-byte records, a tail of 2,178 bytes
// adds nothing and one of 2,179 counts as a record.
std::int64_t RecordCountForLength(off_t length) {
  return (static_cast<std::int64_t>(length) + kRecordSize / 2) / kRecordSize;
}

int CheckedRecordCount(const FileHandle& file, off_t length) {
  const std::int64_t count = RecordCountForLength(length);
  // Compared while still 64 bits wide, since the cast below would otherwise narrow a larger count
  // to a wrong number.
  if (count > kMostRecords) ThrowTooManyRecords(file);
  return static_cast<int>(count);
}

int AppendRecordNumber(const FileHandle& file, int count) {
  // At exactly kMostRecords the file is still readable, but count + 1 would overflow an int.
  if (count >= kMostRecords) ThrowTooManyRecords(file);
  return count + 1;
}

off_t RecordOffset(int recordNumber) {
  return static_cast<off_t>(recordNumber - 1) * kRecordSize;
}

void RefuseDayZero(const std::string& fileName, DayNumber day) {
  if (day == EmptiedRecordDay) {
    throw IoError(kErrorBadRecordNumber,
                  fileName + ": " + FormatDate(EmptiedRecordDay) + " (day 0) cannot be stored");
  }
}

DayRecord ReadRecordAt(const FileHandle& file, int recordNumber) {
  DayRecord record = DayRecord::Blank();
  // The byte count is ignored, so a record wholly past the end comes back blank, without an error.
  ReadAt(file, &record, kRecordSize, RecordOffset(recordNumber));
  return record;
}

void WriteRecordAt(const FileHandle& file, off_t length, int recordNumber, const DayRecord& record) {
  const off_t offset = RecordOffset(recordNumber);
  // Covers overwriting, appending at the exact end, and a tail too short to count: at length 6,000
  // record 2 starts at 4,357, over the fragment.
  if (offset <= length) {
    WriteAt(file, &record, kRecordSize, offset);
    return;
  }
  // Past a partial last record: complete it with blanks in the same write.
  std::vector<char> bytes(static_cast<std::size_t>(offset - length), ' ');
  const auto* recordBytes = reinterpret_cast<const char*>(&record);
  bytes.insert(bytes.end(), recordBytes, recordBytes + kRecordSize);
  // At length 6,600 the tail counts as record 2, so record 3 (offset 8,714) goes out as 2,114
  // blanks plus 4,357 bytes.
  WriteAt(file, bytes.data(), bytes.size(), length);
}

void WriteRecordDurably(const FileHandle& file, off_t length, int recordNumber,
                        const DayRecord& record) {
  try {
    WriteRecordAt(file, length, recordNumber, record);
    SyncFile(file);
  } catch (const IoError&) {
    // A record wholly inside the old length added no bytes, so there is nothing to cut.
    if (RecordOffset(recordNumber) + kRecordSize > length) {
      std::ignore = ::ftruncate(file.fd(), length);  // best effort: the first failure is the one to report
    }
    throw;
  }
}

}  // namespace veltrano
