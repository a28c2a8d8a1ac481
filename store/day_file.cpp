// The day-record file operations. Readers take a shared lock and never create
// vl.dat; writers take the exclusive lock, take the record count under it, and
// sync and close the file before they report success.
// Invariant: no record with day word 0 is ever written through these calls.
#include "store/day_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/record_io.h"

namespace veltrano {
namespace {

[[noreturn]] void ThrowBadRecordNumber(const std::string& fileName, int recordNumber) {
  throw IoError(kErrorBadRecordNumber,
                fileName + ": no record " + std::to_string(recordNumber));
}

// Word 0 marks a record emptied for deletion: a day 0 record would vanish at the
// next compaction, so it is refused before anything is touched.
void RefuseDayZero(const std::string& fileName, DayNumber day) {
  if (day == 0) {
    throw IoError(kErrorBadRecordNumber,
                  fileName + ": 12-31-1979 (day 0) cannot be stored");
  }
}

LockedFile OpenForWriting(const std::string& fileName) {
  return *LockedFile::Open(fileName, LockKind::Exclusive, /*create=*/true);
}

// Writes the record, makes it durable and closes, so a full disk that shows
// only at sync or close is reported as a failed save. A write or sync that fails
// part way (a disk that fills after some of the bytes) would leave a fragment of
// a record past the old end, which later reads take for a record: the file is
// cut back to its length under the lock before the failure is reported.
void WriteAndClose(LockedFile& file, off_t length, int recordNumber, const DayRecord& record) {
  try {
    WriteRecordAt(file.file(), length, recordNumber, record);
    SyncFile(file.file());
  } catch (const IoError&) {
    if (RecordOffset(recordNumber) + kRecordSize > length) {
      (void)::ftruncate(file.file().fd(), length);  // best effort: the first failure is the one to report
    }
    throw;
  }
  file.Close();
}

}  // namespace

int CountDayRecords(const std::string& fileName) {
  auto file = LockedFile::Open(fileName, LockKind::Shared, /*create=*/false);
  if (!file) return 0;
  const int count = RecordCountForLength(file->Size());
  file->Close();
  return count;
}

DayRecord ReadDayRecord(const std::string& fileName, int recordNumber) {
  auto file = LockedFile::Open(fileName, LockKind::Shared, /*create=*/false);
  const int count = file ? RecordCountForLength(file->Size()) : 0;
  if (recordNumber < 1 || recordNumber > count) ThrowBadRecordNumber(fileName, recordNumber);
  DayRecord record = ReadRecordAt(file->file(), recordNumber);
  file->Close();
  return record;
}

void WriteDayRecord(const std::string& fileName, int recordNumber, const DayRecord& record) {
  RefuseDayZero(fileName, record.Day());
  LockedFile file = OpenForWriting(fileName);
  const off_t length = file.Size();
  if (recordNumber < 1 || recordNumber > RecordCountForLength(length) + 1) {
    ThrowBadRecordNumber(fileName, recordNumber);
  }
  WriteAndClose(file, length, recordNumber, record);
}

int FindDayRecord(const std::string& fileName, DayNumber day, DayRecord& record) {
  record = DayRecord::Blank();
  // Records with word 0 are deleted ones, not day 0's.
  if (day == 0) return 0;
  auto file = LockedFile::Open(fileName, LockKind::Shared, /*create=*/false);
  if (!file) return 0;
  const int found = FindRecordIn(file->file(), file->Size(), day, record);
  file->Close();
  return found;
}

int UpdateDayRecord(const std::string& fileName, DayNumber day,
                    const std::function<void(DayRecord&)>& change) {
  RefuseDayZero(fileName, day);
  LockedFile file = OpenForWriting(fileName);
  const off_t length = file.Size();
  DayRecord record = DayRecord::Blank();
  const int found = FindRecordIn(file.file(), length, day, record);
  const int recordNumber = found != 0 ? found : RecordCountForLength(length) + 1;
  change(record);
  record.SetDay(day);
  WriteAndClose(file, length, recordNumber, record);
  return recordNumber;
}

}  // namespace veltrano
