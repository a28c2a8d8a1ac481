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
#include <ctime>
#include <optional>
#include <vector>

#include "calendar/day_numbers.h"
#include "store/file_ops.h"

namespace veltrano {

// What the system says of an open file: which file it is and how it stood.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  // Birth time where the file system keeps one (0 otherwise): tells a new file
  // from an old one whose inode number it reuses.
  std::int64_t bornNanoseconds = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool SameFile(const FileState& other) const;
  // The same file, with nothing written to it since.
  bool Unchanged(const FileState& other) const;
  // The time stamps tell writes apart finer than a second; a coarser file
  // system (2 s on some network drives) could let two writes look the same.
  bool HasFineTimes() const;
};

// The state of an open file now (one system call).
FileState StateOf(const FileHandle& file);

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
  int RecordCount() const { return count_; }

  // This copy wrote record `recordNumber` holding `day` (in place with the word
  // it held, or as the next record), and the file now stands as in `after`.
  void NoteWrite(int recordNumber, DayNumber day, const FileState& after);
  // Nothing known: the next Refresh rebuilds.
  void Forget();

  // The memory the index keeps, whatever the size of the file.
  std::size_t MemoryBytes() const;

 private:
  bool Extend(const FileHandle& file, const FileState& now);
  bool LastKnownDayStillThere(const FileHandle& file) const;
  void Learn(int recordNumber, DayNumber day);
  void Clear();

  std::optional<FileState> state_;
  int count_ = 0;
  DayNumber lastDay_ = 0;  // the day word of record count_
  // One entry per possible DayNumber (65,536): 0 or the day's first record.
  std::vector<std::int32_t> first_;
};

}  // namespace veltrano
