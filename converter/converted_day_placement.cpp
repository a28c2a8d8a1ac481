// The lookup of the day and the append happen under one exclusive lock, at the
// record count taken under that lock.
#include "converter/converted_day_placement.h"

#include <cstring>

#include "store/file_lock.h"
#include "store/record_io.h"

namespace veltrano {
namespace {

bool SameBytes(const DayRecord& a, const DayRecord& b) {
  return std::memcmp(&a, &b, sizeof(DayRecord)) == 0;
}

void AppendAndSync(const LockedFile& file, off_t length, const DayRecord& record) {
  const int recordNumber = AppendRecordNumber(file.file(), CheckedRecordCount(file.file(), length));
  WriteRecordDurably(file.file(), length, recordNumber, record);
}

}  // namespace

Placement PlaceConvertedDay(DataDirectory& data, const DayRecord& record) {
  LockedFile file =
      *LockedFile::Open(data.directory(), kDayFileName, LockKind::Exclusive, /*create=*/true);
  const off_t length = file.Size();
  DayRecord stored = DayRecord::Blank();
  Placement placement = Placement::Appended;
  if (FindRecordIn(file.file(), length, record.Day(), stored) != 0) {
    placement = SameBytes(stored, record) ? Placement::AlreadyThere : Placement::DayHasOtherData;
  } else {
    AppendAndSync(file, length, record);
  }
  file.Close();
  return placement;
}

}  // namespace veltrano
