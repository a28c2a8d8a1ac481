// The batch writer. One part of a batch is one hold of the exclusive lock:
// gather (find each day's record through the index, apply its changes in
// memory) until the part's time is used, then write: the changed bytes of
// rewritten records, the new records as one append with day word 0, their day
// words, one sync. Anything that fails before the sync is undone from the
// bytes kept for it.
#include "store/day_batch.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "store/file_lock.h"
#include "store/file_memory.h"
#include "store/io_error.h"
#include "store/record_io.h"

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;

const char* BytesOf(const DayRecord& record) { return reinterpret_cast<const char*>(&record); }

std::vector<std::pair<SlotIndex, Slot>> ChangedSlots(const DayRecord& before,
                                                     const DayRecord& after) {
  std::vector<std::pair<SlotIndex, Slot>> changed;
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    if (before.At(k).View() != after.At(k).View()) changed.emplace_back(k, after.At(k));
  }
  return changed;
}

bool HoldsAll(const DayRecord& record, const std::vector<std::pair<SlotIndex, Slot>>& slots) {
  return std::all_of(slots.begin(), slots.end(), [&](const auto& slot) {
    return record.At(slot.first).View() == slot.second.View();
  });
}

// One day of a part: its record as the file holds it and as the changes leave it.
struct PartDay {
  int recordNumber;  // 0 for a day that gets a new record
  // The record as the file holds it, for a day that has one (a new day's
  // would only be blank): one copy of each new record in memory, two of each
  // record rewritten.
  std::unique_ptr<DayRecord> original;
  DayRecord record;
  bool changed = false;  // rewritten in place
};

// The most days one part holds in memory (some 9 MB of new records), whatever
// the batch's size: a long batch is several parts.
constexpr std::size_t kMostPartDays = 2000;

// Bytes of the file as they were before the part wrote over them.
struct Overwritten {
  off_t offset;
  std::string bytes;
};

// How long one part may hold the lock: a fifth of the lock timeout, so a copy
// that waits for it never times out; gathering stops early enough to leave the
// writing and the sync their measured share of it.
class PartTimer {
 public:
  PartTimer() : hold_(LockTimeout() / 5), gather_(hold_ / 2) {}

  Clock::duration GatherBudget() const { return gather_; }
  // The last part wrote and synced for `written`: the next one leaves twice
  // that for its own writing.
  void Note(Clock::duration written) {
    gather_ = std::clamp<Clock::duration>(hold_ - 2 * written, hold_ / 10, hold_ / 2);
  }

 private:
  Clock::duration hold_;
  Clock::duration gather_;
};

// One hold of the lock over changes Written() .. end of the part.
class Part {
 public:
  Part(const DataDirectory& data, const LockedFile& file, FileMemory& memory, DayChanges& changes)
      : data_(data), file_(file.file()), memory_(memory), changes_(changes) {}

  // Returns how long the writing and the sync took.
  Clock::duration Run(Clock::duration gatherBudget) {
    const auto start = Clock::now();
    memory_.lastSave.reset();
    before_ = StateOf(file_);
    RefreshIndex(data_, memory_, file_, before_, IndexUse::Writing);
    std::size_t next = changes_.Written();
    do {
      const DayNumber day = changes_.DayAt(next);
      PartDay& entry = DayEntry(day);
      changes_.ApplyTo(next, entry.record);
      entry.record.SetDay(day);
      ++next;
    } while (next < changes_.Size() && days_.size() < kMostPartDays && Clock::now() - start < gatherBudget);
    const auto gathered = Clock::now();
    IndexWrite index = PrepareIndexWrite(data_, memory_, before_, /*growsFirst=*/!newDays_.empty());
    Write();
    changes_.MarkWritten(next);
    NoteInIndex(index);
    return Clock::now() - gathered;
  }

 private:
  PartDay& DayEntry(DayNumber day) {
    const auto known = byDay_.find(day);
    if (known != byDay_.end()) return days_[known->second];
    const FoundRecord found = FindThroughIndex(data_, memory_, file_, before_, day, IndexUse::Writing);
    if (!found) newDays_.push_back(days_.size());
    byDay_.emplace(day, days_.size());
    days_.push_back(
        PartDay{found.number, found ? std::make_unique<DayRecord>(found.record) : nullptr, found.record});
    return days_.back();
  }

  // The append first: a copy stopped anywhere in a part that appends leaves
  // a file of another size than vl.idx's stamp says.
  void Write() {
    try {
      Append();
      RewriteInPlace();
      SyncFile(file_);
    } catch (const IoError&) {
      Undo();
      throw;
    }
  }

  // Only the bytes that changed: less to send over a network, less to tear.
  void RewriteInPlace() {
    for (PartDay& day : days_) {
      if (day.recordNumber == 0) continue;
      const char* was = BytesOf(*day.original);
      const char* now = BytesOf(day.record);
      std::size_t first = 0;
      std::size_t last = kRecordSize;
      while (first < last && was[first] == now[first]) ++first;
      while (last > first && was[last - 1] == now[last - 1]) --last;
      if (first == last) continue;
      day.changed = true;
      const off_t offset = RecordOffset(day.recordNumber) + static_cast<off_t>(first);
      overwritten_.push_back({offset, std::string(was + first, last - first)});
      WriteAt(file_, now + first, last - first, offset);
    }
  }

  // The new records land with word 0, so that a copy killed part way leaves
  // records no lookup shows rather than a torn day; then the same bytes again
  // with their words, in one pass: each record is whole in the file before its
  // word can be. Both passes write from the records themselves.
  void Append() {
    if (newDays_.empty()) return;
    const int count = CheckedRecordCount(file_, before_.size);
    firstNew_ = AppendRecordNumber(file_, count + static_cast<int>(newDays_.size()) - 1) -
                static_cast<int>(newDays_.size()) + 1;
    const off_t at = RecordOffset(firstNew_);
    const off_t start = std::min(at, before_.size);
    // A partial record shorter than half is overwritten; past a longer one the
    // gap is filled with blanks, as a single save does.
    const std::string gap(static_cast<std::size_t>(std::max<off_t>(at - before_.size, 0)), ' ');
    std::vector<iovec> pieces;
    pieces.reserve(newDays_.size() + 1);
    if (!gap.empty()) pieces.push_back({const_cast<char*>(gap.data()), gap.size()});
    std::vector<DayNumber> words;
    words.reserve(newDays_.size());
    for (const std::size_t index : newDays_) {
      DayRecord& record = days_[index].record;
      words.push_back(record.Day());
      record.SetDay(0);
      pieces.push_back({&record, kRecordSize});
    }
    if (start < before_.size) {
      std::string tail(static_cast<std::size_t>(before_.size - start), '\0');
      ReadAt(file_, tail.data(), tail.size(), start);
      overwritten_.push_back({start, std::move(tail)});
    }
    appended_ = true;
    const auto setWords = [&] {
      for (std::size_t k = 0; k < newDays_.size(); ++k) days_[newDays_[k]].record.SetDay(words[k]);
    };
    try {
      WriteVectorAt(file_, pieces, start);
    } catch (const IoError&) {
      setWords();
      throw;
    }
    setWords();
    WriteVectorAt(file_, pieces, start);
  }

  // Best effort, past the seam: the first failure is the one to report.
  void Undo() {
    for (auto piece = overwritten_.rbegin(); piece != overwritten_.rend(); ++piece) {
      std::ignore = ::pwrite(file_.fd(), piece->bytes.data(), piece->bytes.size(), piece->offset);
    }
    if (appended_) std::ignore = ::ftruncate(file_.fd(), before_.size);
    if (!overwritten_.empty() || appended_) (void)::fsync(file_.fd());
  }

  // In-place records keep their words, so only the new ones teach the index;
  // vl.idx gets every record the part changed.
  void NoteInIndex(IndexWrite& index) {
    const FileState after = StateOf(file_);
    if (overwritten_.empty() && !appended_) {
      // Nothing changed; a mark made in case something would is taken back.
      if (index.file) KeepIndexFile(data_, memory_, index, {}, after);
      return;
    }
    std::vector<WrittenRecord> written;
    for (const PartDay& day : days_) {
      if (day.recordNumber == 0 || !day.changed) continue;
      memory_.index.NoteWrite(day.recordNumber, day.record, after);
      written.push_back({day.recordNumber, &day.record});
    }
    for (std::size_t k = 0; k < newDays_.size(); ++k) {
      const int recordNumber = firstNew_ + static_cast<int>(k);
      memory_.index.NoteWrite(recordNumber, days_[newDays_[k]].record, after);
      written.push_back({recordNumber, &days_[newDays_[k]].record});
    }
    KeepIndexFile(data_, memory_, index, written, after);
  }

  const DataDirectory& data_;
  const FileHandle& file_;
  FileMemory& memory_;
  DayChanges& changes_;
  FileState before_;
  std::deque<PartDay> days_;  // a deque: a record never moves once gathered
  std::unordered_map<DayNumber, std::size_t> byDay_;
  std::vector<std::size_t> newDays_;  // in days_, in the order the days came
  int firstNew_ = 0;
  std::vector<Overwritten> overwritten_;
  bool appended_ = false;
};

// Longer than a waiting copy's longest pause, so it finds the lock free.
constexpr auto kHandOver = kLongestLockPause + std::chrono::milliseconds(4);

}  // namespace

void DayChanges::Add(DayNumber day, DayChange change) {
  entries_.push_back(Entry{day, std::move(change), std::nullopt});
}

void DayChanges::ApplyTo(std::size_t index, DayRecord& record) {
  Entry& entry = entries_[index];
  if (entry.wrote && HoldsAll(record, *entry.wrote)) return;
  const DayRecord before = record;
  entry.change(record);
  entry.wrote = ChangedSlots(before, record);
}

void UpdateDayRecords(DataDirectory& data, DayChanges& changes) {
  for (std::size_t i = changes.Written(); i < changes.Size(); ++i) {
    RefuseDayZero(data.DayFilePath(), changes.DayAt(i));
  }
  PartTimer timer;
  while (!changes.Done()) {
    LockedFile file =
        *LockedFile::Open(data.directory(), kDayFileName, LockKind::Exclusive, /*create=*/true);
    const bool handOver = WithFileMemory(data, [&](FileMemory& memory) {
      timer.Note(Part(data, file, memory, changes).Run(timer.GatherBudget()));
      return !changes.Done() && file.OthersWaiting();
    });
    file.Close();
    if (handOver) std::this_thread::sleep_for(kHandOver);
  }
}

}  // namespace veltrano
