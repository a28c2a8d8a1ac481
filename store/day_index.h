// The day index of vl.dat: for every DayNumber the first record that holds it,
// and the record count, built by one pass of large blocks and kept for the run,
// so that a lookup costs the one record it returns instead of a scan.
// Invariant: after Refresh under the file's lock, FirstRecordOf(d) is the first
// record whose day word is d in the file as it is now, provided that every
// writer of the file keeps to this program's rules: records are appended, saved
// in place with the day word they already hold (or emptied to word 0 for
// deletion), and the file is otherwise only replaced by a rename or cut short.
// A caller still checks the day word of the record it reads (a record emptied
// for deletion is the one in-place change of a word) and calls Rebuild on a
// mismatch.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "calendar/day_numbers.h"
#include "store/day_record.h"
#include "store/file_ops.h"
#include "store/file_state.h"
#include "store/kept_days.h"

namespace veltrano {

class DayIndex {
 public:
  DayIndex();

  // Brings the index up to date with `file` (whose lock the caller holds) as it
  // stands in `now`: nothing is read when nothing changed, the records past the
  // known ones after an append (and one day word that proves the records before
  // them are the same), every record otherwise. Returns the record count.
  int Refresh(const FileHandle& file, const FileState& now);
  // Every record read again, in one pass.
  int Rebuild(const FileHandle& file, const FileState& now);
  // 0 when the day has no record (day 0 never has one: its word marks deletion).
  int FirstRecordOf(DayNumber day) const;
  // FirstRecordOf each day first..last (entry d - first), in one look at the
  // day words: no table is made for a range.
  std::vector<int> FirstRecordsIn(int first, int last) const;
  int RecordCount() const { return count_; }

  // This copy wrote `record` as record `recordNumber` (in place with the word
  // it held, or as the next record), and the file now stands as in `after`.
  void NoteWrite(int recordNumber, const DayRecord& record, const FileState& after);

  // A file this copy wrote whole under its lock (a compaction's copy), learned
  // on a fresh index: each record as written, in file order (LearnWritten),
  // then the file as it stands once in place (AdoptWritten). The caller proves
  // that `now` is the file holding exactly those records and nothing since.
  void LearnWritten(int recordNumber, const DayRecord& record);
  void AdoptWritten(const FileState& now);

  // The records' texts, kept while the file stands as the index knows it:
  // filled by the full pass, by what lookups read (Keep), by this copy's
  // writes and by its compactions' own pass (LearnWritten); dropped whenever another copy changed the file, since nothing
  // proves which records it changed. Only on a file whose time stamps tell
  // writes apart finer than a second (see FileState::HasFineTimes): on a
  // coarser one two writes in one second look the same, and nothing is kept.
  // The kept record `recordNumber`, when there is one (0 bytes read).
  bool KeptRecord(int recordNumber, DayRecord& record) const;
  // A record a lookup read under the lock, as the file holds it now.
  void Keep(int recordNumber, const DayRecord& record);
  // Every record's texts, or nothing when not all are kept (Rebuild keeps them).
  const KeptDays* KeptTexts() const;
  // What Rebuild just read, for the caller that still holds the lock it
  // rebuilt under (on any file, whatever its time stamps).
  const KeptDays& TextsJustRead() const { return kept_; }
  // Nothing known: the next Refresh rebuilds.
  void Forget();

  // What a trusted vl.idx says of the file standing as `now` (every record's
  // day word, in file order), taken instead of a pass; no texts are kept.
  void Adopt(std::vector<DayNumber> days, const FileState& now);
  // Every record's texts, read from vl.idx for the file as it stands now.
  void AdoptTexts(KeptDays texts);
  // Every record's day word, in file order, and the file they describe.
  const std::vector<DayNumber>& Days() const { return days_; }
  const std::optional<FileState>& State() const { return state_; }

  // The memory the index keeps: a fixed table, and the kept texts.
  std::size_t MemoryBytes() const;

 private:
  bool Extend(const FileHandle& file, const FileState& now);
  bool LastKnownDayStillThere(const FileHandle& file) const;
  bool Keeping() const { return state_ && state_->HasFineTimes(); }
  void Learn(int recordNumber, DayNumber day);
  void Clear();

  std::optional<FileState> state_;
  int count_ = 0;
  DayNumber lastDay_ = 0;  // the day word of record count_
  std::vector<DayNumber> days_;  // by record number - 1
  // One entry per possible DayNumber (65,536): 0 or the day's first record;
  // made from days_ at the first lookups past a few (BuildTable).
  void BuildTable() const;
  mutable std::vector<std::int32_t> first_;
  mutable int lookups_ = 0;
  KeptDays kept_;
};

}  // namespace veltrano
