// What this copy keeps of a data directory's vl.dat between calls (the day
// index, the record of the last save), held by its DataDirectory, for the
// store's own files only: day_file.cpp and the batch writer share it, and a
// compaction hands it the index of the file it wrote.
// Invariant: whatever a call that fails part way knew of the file is forgotten
// (WithFileMemory), so nothing kept can disagree with the file.
#pragma once

#include <optional>

#include "store/data_directory.h"
#include "store/day_index.h"
#include "store/day_record.h"

namespace veltrano {

// The record this copy saved last, and the file as the save left it.
struct SavedRecord {
  int recordNumber;
  DayRecord record;
  FileState after;
};

struct FileMemory {
  DayIndex index;
  std::optional<SavedRecord> lastSave;

  void Forget() {
    index.Forget();
    lastSave.reset();
  }
};


// The first record of `day` through the index (and it in `record`), read
// afresh; 0 when none. Runs under the caller's lock on `file`, which stands as
// in `now`.
int FindThroughIndex(DayIndex& index, const FileHandle& file, const FileState& now, DayNumber day,
                     DayRecord& record);

// Runs `work` on the file's memory; a failure part way leaves nothing known
// that the file may no longer match.
template <class Work>
auto WithFileMemory(DataDirectory& data, Work&& work) {
  FileMemory& memory = data.DayFile();
  try {
    return work(memory);
  } catch (...) {
    memory.Forget();
    throw;
  }
}

}  // namespace veltrano
