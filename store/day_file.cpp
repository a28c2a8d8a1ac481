// The day-record file operations. Readers take a shared lock and never create
// vl.dat; writers take the exclusive lock, take the record count under it, and
// sync and close the file before they report success. Lookups by day go through
// this copy's day index of the file, checked against the file under the same
// lock, and read only the record they return.
// Invariant: no record with day word 0 is ever written through these calls; the
// index is forgotten whenever an operation fails part way.
#include "store/day_file.h"

#include <optional>
#include <utility>

#include "store/day_index.h"
#include "store/file_memory.h"
#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/record_io.h"

namespace veltrano {
namespace {

LockedFile OpenForWriting(DataDirectory& data) {
  return *LockedFile::Open(data.directory(), kDayFileName, LockKind::Exclusive, /*create=*/true);
}

std::optional<LockedFile> OpenForReading(DataDirectory& data) {
  return LockedFile::Open(data.directory(), kDayFileName, LockKind::Shared, /*create=*/false);
}

// The record this copy saved last, when it is the one asked for and the file
// is exactly as that save left it: the repaint after a save reads nothing. Used
// once, so a write by another copy that the time stamps could not tell from
// this copy's own save is shown at the next lookup at the latest.
bool TakeLastSave(FileMemory& memory, DayNumber day, const FileState& now, DayRecord& record,
                  int& recordNumber) {
  const std::optional<SavedRecord> saved = std::exchange(memory.lastSave, std::nullopt);
  if (!saved || saved->record.Day() != day || !saved->after.Unchanged(now)) return false;
  record = saved->record;
  recordNumber = saved->recordNumber;
  return true;
}

}  // namespace

// The first record of `day` through the index, kept or read afresh; the index is
// rebuilt once when the record no longer holds the day (emptied for deletion
// by another copy). Runs under the caller's lock.
int FindThroughIndex(DayIndex& index, const FileHandle& file, const FileState& now, DayNumber day,
                     DayRecord& record) {
  index.Refresh(file, now);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int recordNumber = index.FirstRecordOf(day);
    if (recordNumber == 0) return 0;
    DayRecord candidate;
    if (index.KeptRecord(recordNumber, candidate) && candidate.Day() == day) {
      record = candidate;
      return recordNumber;
    }
    candidate = ReadRecordAt(file, recordNumber);
    if (candidate.Day() == day) {
      index.Keep(recordNumber, candidate);
      record = candidate;
      return recordNumber;
    }
    index.Rebuild(file, now);
  }
  return 0;
}

int FindDayRecord(DataDirectory& data, DayNumber day, DayRecord& record) {
  record = DayRecord::Blank();
  // Records with word 0 are deleted ones, not day 0's.
  if (day == EmptiedRecordDay) return 0;
  auto file = OpenForReading(data);
  if (!file) return 0;
  const int found = WithFileMemory(data, [&](FileMemory& memory) {
    const FileState now = StateOf(file->file());
    int recordNumber = 0;
    if (TakeLastSave(memory, day, now, record, recordNumber)) return recordNumber;
    return FindThroughIndex(memory.index, file->file(), now, day, record);
  });
  file->Close();
  return found;
}

int UpdateDayRecord(DataDirectory& data, DayNumber day,
                    const std::function<void(DayRecord&)>& change) {
  RefuseDayZero(data.DayFilePath(), day);
  LockedFile file = OpenForWriting(data);
  return WithFileMemory(data, [&](FileMemory& memory) {
    memory.lastSave.reset();
    const FileState before = StateOf(file.file());
    DayRecord record = DayRecord::Blank();
    const int found = FindThroughIndex(memory.index, file.file(), before, day, record);
    const int recordNumber =
        found != 0 ? found
                   : AppendRecordNumber(file.file(), CheckedRecordCount(file.file(), before.size));
    change(record);
    record.SetDay(day);
    WriteRecordDurably(file.file(), before.size, recordNumber, record);
    const FileState after = StateOf(file.file());
    memory.index.NoteWrite(recordNumber, record, after);
    file.Close();
    // Only time stamps finer than a second can tell another copy's later write
    // from this one (see TakeLastSave).
    if (after.HasFineTimes()) memory.lastSave = SavedRecord{recordNumber, record, after};
    return recordNumber;
  });
}

bool VisitKeptTexts(DataDirectory& data, const std::function<void(const KeptDays&)>& visit) {
  auto file = OpenForReading(data);
  if (!file) return false;
  WithFileMemory(data, [&](FileMemory& memory) {
    const FileState now = StateOf(file->file());
    // Where nothing is kept (coarse times), one pass, not a refresh and a pass.
    const KeptDays* texts = nullptr;
    if (now.HasFineTimes()) {
      memory.index.Refresh(file->file(), now);
      texts = memory.index.KeptTexts();
    }
    if (texts == nullptr) {
      memory.index.Rebuild(file->file(), now);
      texts = &memory.index.TextsJustRead();
    }
    visit(*texts);
  });
  file->Close();
  return true;
}

}  // namespace veltrano
