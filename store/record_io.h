// Whole-record reads and writes on an open vl.dat, for the
// callers that already hold its lock (day_file.cpp, and compaction). Records
// are numbered from 1 and lie at (r - 1) * 4,357.
// Invariants: bytes past the end of a damaged file read as blanks; a write never
// moves a record, and fills any gap it leaves before itself with blanks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <string>

#include "store/day_record.h"
#include "store/file_ops.h"

namespace veltrano {

// Record numbers are ints: a file of more records than that cannot be numbered.
inline constexpr std::int64_t kMostRecords = std::numeric_limits<int>::max();

// Whole records, plus a partial last one that holds at least half a record.
// Counted in 64 bits, so no file length wraps it.
std::int64_t RecordCountForLength(off_t length);
// The same count as a record number; a file of more than kMostRecords records is
// refused with error 61 (the file cannot grow into a numbered record), before
// anything is read or written. `file` names it in the message.
int CheckedRecordCount(const FileHandle& file, off_t length);
// The number a record appended to a file of `count` records gets; error 61 when
// that number cannot be held, so an append never lands on another record.
int AppendRecordNumber(const FileHandle& file, int count);
off_t RecordOffset(int recordNumber);
// Word 0 marks a record emptied for deletion: a day 0 record would vanish at the
// next compaction, so it is refused (IoError 63) before anything is touched.
void RefuseDayZero(const std::string& fileName, DayNumber day);

DayRecord ReadRecordAt(const FileHandle& file, int recordNumber);
// `length` is the file's length under the lock.
void WriteRecordAt(const FileHandle& file, off_t length, int recordNumber, const DayRecord& record);
// WriteRecordAt, then fsync, so a full disk that shows only at the sync is a
// failed write. A write or sync that fails part way past the old end (a disk
// that fills after some of the bytes) would leave a fragment that later reads
// take for a record: the file is cut back to `length` before the failure is
// reported.
void WriteRecordDurably(const FileHandle& file, off_t length, int recordNumber,
                        const DayRecord& record);

}  // namespace veltrano
