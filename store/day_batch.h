// Many days changed under one exclusive lock of vl.dat: the writer for repeat
// scheduling, conversion, import and sync. A batch is a list of (day, change)
// pairs; the store reads the days' records (through the day index), lets each
// change alter its day's record in memory, writes the changed records in place
// and the new ones as one append, syncs once and updates the index once.
//
// Safe as every save is:
// - The lock is held for a measured fraction of the lock timeout at most: a
//   long batch is cut into parts, each written and synced on its own, and the
//   lock is let go between parts whenever another copy waits for it.
// - A part that fails anywhere (a write, the sync) is undone: the records it
//   rewrote get their old bytes back and the file is cut back to its length
//   before the part; the whole part is reported failed (IoError) and none of
//   it counts as written.
// - Calling UpdateDayRecords again with the same DayChanges (the error screen's
//   [R]etry) goes on from the first change not yet written, and applies each
//   change once: a change that finds the slots it wrote before already holding
//   what it wrote leaves the record alone (changes are merges by text).
// - A copy killed at any moment leaves every day whole and none twice: new
//   records are appended with day word 0 (a record emptied for deletion, which
//   no lookup or list shows) and get their day words only once all of their
//   bytes are in the file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/data_directory.h"
#include "store/day_record.h"

namespace veltrano {

// Alters a day's record in memory. A day with no record yet comes blank with
// day word 0 (DayRecord::Blank()), so a change can tell it from one stored.
using DayChange = std::function<void(DayRecord&)>;

// The changes of one batch, in order, and how far they have been written. A day
// may appear more than once: its changes are applied in order to one record.
class DayChanges {
 public:
  // Day 0 is refused (IoError 63) when the batch is written, before anything is.
  void Add(DayNumber day, DayChange change);
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  // Changes 0 .. Written() - 1 are in the file, synced.
  std::size_t Written() const { return written_; }
  bool Done() const { return written_ == entries_.size(); }
  DayNumber DayAt(std::size_t index) const { return entries_[index].day; }

  // For the store: applies change `index` to `record` (its day's record as the
  // file holds it now), unless an earlier attempt's slots are already there.
  void ApplyTo(std::size_t index, DayRecord& record);
  void MarkWritten(std::size_t count) { written_ = count; }

 private:
  struct Entry {
    DayNumber day;
    DayChange change;
    // What the last attempt wrote: the slots it changed and their new text.
    std::optional<std::vector<std::pair<SlotIndex, Slot>>> wrote;
  };
  std::vector<Entry> entries_;
  std::size_t written_ = 0;
};

// Writes every change of `changes` not yet written into the directory's vl.dat,
// creating it when absent.
// Returns when all are written; throws IoError for the first part that fails
// (the parts before it stay written, see above).
void UpdateDayRecords(DataDirectory& data, DayChanges& changes);

}  // namespace veltrano
