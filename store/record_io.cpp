// Record-level I/O on an open vl.dat. A lookup reads 64 records per system call
// and looks at their day words in memory, so a scan costs one call per 279 KB
// instead of one per record.
#include "store/record_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace veltrano {
namespace {

constexpr int kRecordsPerBlock = 64;

// The day word at the front of a record's bytes.
DayNumber DayWordAt(const char* bytes) {
  return DayFromWordBytes(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]));
}

// A record from the bytes that lie in the file; missing bytes stay blanks.
DayRecord RecordFromBytes(const char* bytes, std::size_t available) {
  DayRecord record = DayRecord::Blank();
  std::memcpy(&record, bytes, std::min<std::size_t>(available, kRecordSize));
  return record;
}

}  // namespace

int RecordCountForLength(off_t length) {
  return static_cast<int>((length + kRecordSize / 2) / kRecordSize);
}

off_t RecordOffset(int recordNumber) {
  return static_cast<off_t>(recordNumber - 1) * kRecordSize;
}

DayRecord ReadRecordAt(const FileHandle& file, int recordNumber) {
  DayRecord record = DayRecord::Blank();
  ReadAt(file, &record, kRecordSize, RecordOffset(recordNumber));
  return record;
}

void WriteRecordAt(const FileHandle& file, off_t length, int recordNumber, const DayRecord& record) {
  const off_t offset = RecordOffset(recordNumber);
  if (offset <= length) {
    WriteAt(file, &record, kRecordSize, offset);
    return;
  }
  // Past a partial last record: complete it with blanks in the same write.
  std::vector<char> bytes(static_cast<std::size_t>(offset - length), ' ');
  const auto* recordBytes = reinterpret_cast<const char*>(&record);
  bytes.insert(bytes.end(), recordBytes, recordBytes + kRecordSize);
  WriteAt(file, bytes.data(), bytes.size(), length);
}

int FindRecordIn(const FileHandle& file, off_t length, DayNumber day, DayRecord& record) {
  const int count = RecordCountForLength(length);
  std::vector<char> block(static_cast<std::size_t>(kRecordsPerBlock) * kRecordSize);
  for (int first = 1; first <= count; first += kRecordsPerBlock) {
    const int records = std::min(kRecordsPerBlock, count - first + 1);
    const std::size_t got = ReadAt(file, block.data(), static_cast<std::size_t>(records) * kRecordSize,
                                   RecordOffset(first));
    for (int i = 0; i < records; ++i) {
      const std::size_t start = static_cast<std::size_t>(i) * kRecordSize;
      if (start + 2 > got) return 0;  // the file shrank under a reader
      if (DayWordAt(block.data() + start) != day) continue;
      record = RecordFromBytes(block.data() + start, got - start);
      return first + i;
    }
  }
  return 0;
}

}  // namespace veltrano
