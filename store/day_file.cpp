// The day-record file operations. Readers take a shared lock and never create
// vl.dat; writers take the exclusive lock, take the record count under it, and
// sync and close the file before they report success. Lookups by day go through
// this copy's day index of the file, checked against the file under the same
// lock, and read only the record they return.
// Invariant: no record with day word 0 is ever written through these calls; the
// index is forgotten whenever an operation fails part way.
#include "store/day_file.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "store/day_index.h"
#include "store/file_memory.h"
#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/record_io.h"
#include "store/record_scan.h"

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
std::optional<FoundRecord> TakeLastSave(FileMemory& memory, DayNumber day, const FileState& now) {
  const std::optional<SavedRecord> saved = std::exchange(memory.lastSave, std::nullopt);
  if (!saved || saved->record.Day() != day || !saved->after.Unchanged(now)) return std::nullopt;
  return FoundRecord{saved->recordNumber, saved->record};
}

}  // namespace

FoundRecord FindDayRecord(DataDirectory& data, DayNumber day) {
  // Records with word 0 are deleted ones, not day 0's.
  if (day == EmptiedRecordDay) return {};
  auto file = OpenForReading(data);
  if (!file) return {};
  FoundRecord found = WithFileMemory(data, [&](FileMemory& memory) {
    const FileState now = StateOf(file->file());
    if (std::optional<FoundRecord> saved = TakeLastSave(memory, day, now)) return std::move(*saved);
    return FindThroughIndex(data, memory, file->file(), now, day, IndexUse::Reading);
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
    const FoundRecord found = FindThroughIndex(data, memory, file.file(), before, day, IndexUse::Writing);
    DayRecord record = found.record;
    const int recordNumber =
        found ? found.number : AppendRecordNumber(file.file(), CheckedRecordCount(file.file(), before.size));
    change(record);
    record.SetDay(day);
    IndexWrite index = PrepareIndexWrite(data, memory, before, /*growsFirst=*/!found);
    WriteRecordDurably(file.file(), before.size, recordNumber, record);
    const FileState after = StateOf(file.file());
    memory.index.NoteWrite(recordNumber, record, after);
    KeepIndexFile(data, memory, index, {{recordNumber, &record}}, after);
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
    visit(TextsOfEveryRecord(data, memory, file->file(), StateOf(file->file())));
  });
  file->Close();
  return true;
}

bool VisitTextsHolding(DataDirectory& data, std::string_view word,
                       const std::function<void(DayNumber, SlotIndex, std::string_view)>& visit) {
  auto file = OpenForReading(data);
  if (!file) return false;
  WithFileMemory(data, [&](FileMemory& memory) {
    const FileState now = StateOf(file->file());
    if (RefreshIndex(data, memory, file->file(), now, IndexUse::Reading)) {
      memory.index.TextsJustRead().ForEachSlotHolding(word, visit);
      return;
    }
    if (memory.index.KeptTexts() == nullptr && memory.indexFile) {
      const std::optional<std::vector<TextHit>> hits =
          SearchIndexTexts(data.directory(), {now.mode, now.owner, now.group}, *memory.indexFile,
                           memory.index.Days(), word);
      if (hits) {
        for (const TextHit& hit : *hits) visit(hit.day, hit.slot, hit.text);
        return;
      }
    }
    TextsOfEveryRecord(data, memory, file->file(), now).ForEachSlotHolding(word, visit);
  });
  file->Close();
  return true;
}

std::vector<DayNumber> StoredDays(DataDirectory& data) {
  auto file = OpenForReading(data);
  if (!file) return {};
  std::vector<DayNumber> days = WithFileMemory(data, [&](FileMemory& memory) {
    RefreshIndex(data, memory, file->file(), StateOf(file->file()), IndexUse::Reading);
    return memory.index.Days();
  });
  file->Close();
  return days;
}

namespace {

// Days first..last with a record, in date order, read a run at a time: days
// whose records lie one after another in the file (a file written in date
// order) come in one read. Returns the day to go on from when a record does
// not hold the day the index names (the index is then rebuilt), or last + 1.
int VisitRuns(FileMemory& memory, const FileHandle& file, int first, int last,
              const std::function<bool(const DayRecord&)>& visit, bool& stopped) {
  const std::vector<int> records = memory.index.FirstRecordsIn(first, last);
  const auto recordOf = [&](int day) { return records[static_cast<std::size_t>(day - first)]; };
  std::vector<DayRecord> run;
  // Runs grow from one record: a visit that stops at the first day (next)
  // reads that day alone, a long one reads large blocks.
  int longest = 1;
  for (int day = first; day <= last;) {
    const int recordNumber = recordOf(day);
    if (recordNumber == 0) {
      ++day;
      continue;
    }
    int length = 1;
    while (day + length <= last && length < longest && recordOf(day + length) == recordNumber + length) {
      ++length;
    }
    longest = std::min(longest * 2, kScanBlockRecords);
    run.assign(static_cast<std::size_t>(length), DayRecord::Blank());
    ReadAt(file, run.data(), run.size() * kRecordSize, RecordOffset(recordNumber));
    for (const DayRecord& record : run) {
      if (record.Day() != day) return day;
      if (!visit(record)) {
        stopped = true;
        return last + 1;
      }
      ++day;
    }
  }
  return last + 1;
}

}  // namespace

bool VisitDays(DataDirectory& data, DayNumber first, DayNumber last,
               const std::function<bool(const DayRecord&)>& visit) {
  auto file = OpenForReading(data);
  if (!file) return false;
  WithFileMemory(data, [&](FileMemory& memory) {
    const FileState now = StateOf(file->file());
    RefreshIndex(data, memory, file->file(), now, IndexUse::Reading);
    bool stopped = false;
    int from = VisitRuns(memory, file->file(), first, last, visit, stopped);
    if (from <= last) {
      RebuildIndex(data, memory, file->file(), now, IndexUse::Reading);
      from = VisitRuns(memory, file->file(), from, last, visit, stopped);
    }
  });
  file->Close();
  return true;
}

void LookUpDays(DataDirectory& data, const std::vector<DayNumber>& days,
                const std::function<void(DayNumber, const DayRecord*)>& visit) {
  auto file = OpenForReading(data);
  if (!file) {
    for (const DayNumber day : days) visit(day, nullptr);
    return;
  }
  WithFileMemory(data, [&](FileMemory& memory) {
    const FileState now = StateOf(file->file());
    for (const DayNumber day : days) {
      const FoundRecord found =
          day != EmptiedRecordDay ? FindThroughIndex(data, memory, file->file(), now, day, IndexUse::Reading)
                                  : FoundRecord{};
      visit(day, found ? &found.record : nullptr);
    }
  });
  file->Close();
}

}  // namespace veltrano
