// The block-reading pass. Whole records inside a block are handed to the visitor
// straight from the block buffer; only a partial last record is copied, into a
// blank record, so bytes past the end read as blanks.
#include "store/record_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "store/file_lock.h"
#include "store/record_io.h"

namespace veltrano {
namespace {

// DayRecord is a plain array of bytes, so any byte position is a valid place for one.
const DayRecord& RecordView(const char* bytes) { return *reinterpret_cast<const DayRecord*>(bytes); }

}  // namespace

int ScanRecordsIn(const FileHandle& file, off_t length, const RecordVisitor& visit,
                  int firstRecord) {
  const int count = CheckedRecordCount(file, length);
  const std::int64_t start = std::max(firstRecord, 1);
  if (start > count) return 0;
  // No larger than the records to read: a pass over a short new tail is cheap.
  const std::int64_t blockRecords = std::min<std::int64_t>(kScanBlockRecords, count - start + 1);
  std::vector<char> block(static_cast<std::size_t>(blockRecords) * kRecordSize);
  int visited = 0;
  // 64 bits: the step past the last block of a file of nearly kMostRecords records.
  for (std::int64_t first = start; first <= count; first += kScanBlockRecords) {
    const int records = static_cast<int>(std::min<std::int64_t>(blockRecords, count - first + 1));
    const std::size_t got = ReadAt(file, block.data(),
                                   static_cast<std::size_t>(records) * kRecordSize,
                                   RecordOffset(static_cast<int>(first)));
    for (int i = 0; i < records; ++i) {
      const int recordNumber = static_cast<int>(first) + i;
      const std::size_t offset = static_cast<std::size_t>(i) * kRecordSize;
      const std::size_t available = got > offset ? got - offset : 0;
      const bool whole = available >= static_cast<std::size_t>(kRecordSize);
      const bool damagedTail = recordNumber == count && available >= 2;
      if (!whole && !damagedTail) return visited;  // the file shrank under the reader
      ++visited;
      if (whole) {
        if (!visit(recordNumber, RecordView(block.data() + offset))) return visited;
        continue;
      }
      DayRecord partial = DayRecord::Blank();
      std::memcpy(&partial, block.data() + offset, available);
      if (!visit(recordNumber, partial)) return visited;
    }
  }
  return visited;
}

FoundRecord FindRecordIn(const FileHandle& file, off_t length, DayNumber day) {
  FoundRecord found;
  ScanRecordsIn(file, length, [&](int recordNumber, const DayRecord& candidate) {
    if (candidate.Day() != day) return true;
    found = {recordNumber, candidate};
    return false;
  });
  return found;
}

int ScanDayRecords(const DataDirectory& data, const RecordVisitor& visit) {
  auto file = LockedFile::Open(data.directory(), kDayFileName, LockKind::Shared, /*create=*/false);
  if (!file) return 0;
  const int visited = ScanRecordsIn(file->file(), file->Size(), visit);
  file->Close();
  return visited;
}

}  // namespace veltrano
