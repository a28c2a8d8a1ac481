// The store by record number and the markers by name, for tests only: what the
// program itself never does (it finds days by their day word and tells markers
// apart by their locks), but tests set up and check files with. Each call
// takes the store's lock as the store's own calls do.
#pragma once

#include <cstdint>
#include <string>

#include "store/data_directory.h"
#include "store/day_record.h"
#include "store/file_lock.h"
#include "store/file_memory.h"
#include "store/file_ops.h"
#include "store/io_error.h"
#include "store/markers.h"
#include "store/record_io.h"

namespace veltrano {

[[noreturn]] inline void ThrowNoSuchRecord(const DataDirectory& data, int recordNumber) {
  throw IoError(kErrorBadRecordNumber, data.DayFilePath() + ": no record " + std::to_string(recordNumber));
}

// Whole records; a damaged partial last record counts as one (rounded to nearest).
inline int CountDayRecords(DataDirectory& data) {
  auto file = LockedFile::Open(data.directory(), kDayFileName, LockKind::Shared, /*create=*/false);
  if (!file) return 0;
  const int count = CheckedRecordCount(file->file(), file->Size());
  file->Close();
  return count;
}

// Record r (1..count); bytes past the end of a damaged file read as blanks.
inline DayRecord ReadDayRecord(DataDirectory& data, int recordNumber) {
  auto file = LockedFile::Open(data.directory(), kDayFileName, LockKind::Shared, /*create=*/false);
  const int count = file ? CheckedRecordCount(file->file(), file->Size()) : 0;
  if (recordNumber < 1 || recordNumber > count) ThrowNoSuchRecord(data, recordNumber);
  DayRecord record = ReadRecordAt(file->file(), recordNumber);
  file->Close();
  return record;
}

// Writes record r (1..count + 1; count + 1 appends). Refuses day 0. The day word
// written may differ from the one it replaces: the directory's index forgets
// what it knew rather than guess.
inline void WriteDayRecord(DataDirectory& data, int recordNumber, const DayRecord& record) {
  RefuseDayZero(data.DayFilePath(), record.Day());
  LockedFile file = *LockedFile::Open(data.directory(), kDayFileName, LockKind::Exclusive, /*create=*/true);
  DayFileMemory(data).Forget();
  const off_t length = file.Size();
  const int count = CheckedRecordCount(file.file(), length);
  if (recordNumber < 1 || recordNumber > std::int64_t{count} + 1) ThrowNoSuchRecord(data, recordNumber);
  WriteRecordDurably(file.file(), length, recordNumber, record);
  file.Close();
}

// Whether a file MarkerName(day) exists, abandoned or not.
inline bool MarkerExists(const DataDirectory& data, DayNumber day) {
  return StatAt(data.directory(), MarkerName(day)).has_value();
}

}  // namespace veltrano
