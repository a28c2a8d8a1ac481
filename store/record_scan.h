// The one way to visit every record of vl.dat in file order: large sequential
// reads of many records at a time, the damaged-tail rule and a file that shrinks
// under the reader handled here once. The day index, search, the list of days to
// delete, compaction and the converter all read the file through it.
// Invariant: the visitor sees each record once, numbered from 1, in file order; a
// partial last record holding at least half a record is seen padded with blanks.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "store/data_directory.h"
#include "store/day_record.h"
#include "store/file_ops.h"

namespace veltrano {

// Records read per system call: 240 records, about 1 MB.
inline constexpr int kScanBlockRecords = 240;

// Called with each record's number and bytes; false stops the pass.
using RecordVisitor = std::function<bool(int recordNumber, const DayRecord& record)>;

// On a file whose lock the caller holds; `length` is its length under that lock.
// Starts at record `firstRecord`. Returns the number of records visited.
int ScanRecordsIn(const FileHandle& file, off_t length, const RecordVisitor& visit,
                  int firstRecord = 1);

// The first record whose day word is `day`, by the same pass: one system call
// per block of records instead of one per record.
FoundRecord FindRecordIn(const FileHandle& file, off_t length, DayNumber day);

// Opens the directory's vl.dat and visits every record under one shared lock for the whole
// pass (readers never see a torn record). An absent file has no records.
int ScanDayRecords(const DataDirectory& data, const RecordVisitor& visit);

}  // namespace veltrano
