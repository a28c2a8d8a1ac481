// What this copy keeps of a data directory's vl.dat between calls (the day
// index, the record of the last save, what it knows of vl.idx), held by its
// DataDirectory, for the store's own files only: day_file.cpp and the batch
// writer share it, and a compaction hands it the index of the file it wrote.
// Here too the rules that keep vl.idx, the index on disk, true to vl.dat:
// every writer refreshes the index under its exclusive lock, prepares vl.idx
// before it writes (PrepareIndexWrite) and tells it what it wrote after
// (KeepIndexFile), so that a copy stopped anywhere between leaves a vl.idx
// whose stamp does not match vl.dat.
// Invariant: whatever a call that fails part way knew of the file is forgotten
// (WithFileMemory), so nothing kept can disagree with the file; `indexFile` is
// set only while vl.idx's stamp is the state `index` describes.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "store/data_directory.h"
#include "store/day_index.h"
#include "store/day_record.h"
#include "store/index_file.h"

namespace veltrano {

// The record this copy saved last, and the file as the save left it.
struct SavedRecord {
  int recordNumber;
  DayRecord record;
  FileState after;
};

struct FileMemory final : DirectoryKeeping {
  DayIndex index;
  std::optional<SavedRecord> lastSave;
  // vl.idx as this copy last read or wrote it, while it describes the file as
  // `index` does.
  std::optional<IndexFileView> indexFile;
  // A vl.idx seen not to describe the file (another program changed it): not
  // read again while it stands so.
  std::optional<IndexFileIdentity> staleIndexFile;

  void Forget() {
    index.Forget();
    lastSave.reset();
    indexFile.reset();
    staleIndexFile.reset();
  }
};

// What this copy knows of `data`'s vl.dat; made at the first use.
inline FileMemory& DayFileMemory(DataDirectory& data) {
  std::unique_ptr<DirectoryKeeping>& kept = data.keeping();
  if (!kept) kept = std::make_unique<FileMemory>();
  return static_cast<FileMemory&>(*kept);
}

// Who holds the lock a call runs under.
enum class IndexUse { Reading, Writing };

// Under a lock on `file`, which stands as `now`: `memory.index` describes the
// file. Nothing is read when this copy knows the file as it stands; else a
// trusted vl.idx whose stamp is `now` is taken; else the records are read
// (only the new ones after another copy appended) and, where the time stamps
// tell writes apart, a fresh vl.idx is written for the next copies.
// Returns whether every record was read (the pass's texts are then at hand
// under the caller's lock, on any file system).
bool RefreshIndex(const DataDirectory& data, FileMemory& memory, const FileHandle& file,
                  const FileState& now, IndexUse use);

// The index (and vl.idx) made again from every record of the file, for a
// caller that found a record the index names holding another day.
void RebuildIndex(const DataDirectory& data, FileMemory& memory, const FileHandle& file,
                  const FileState& now, IndexUse use);

// The first record of `day` through the index. Runs under the caller's lock
// on `file`, which stands as `now`. A writer always sees the day's word at the
// record's place in the file, and a record that no longer holds the day makes
// the index (and vl.idx) be made again from the file.
FoundRecord FindThroughIndex(const DataDirectory& data, FileMemory& memory, const FileHandle& file,
                             const FileState& now, DayNumber day, IndexUse use);

// Every record's texts for the file standing as `now` (refreshed): kept ones,
// vl.idx's, or one pass; valid while the caller holds the lock.
const KeptDays& TextsOfEveryRecord(const DataDirectory& data, FileMemory& memory,
                                   const FileHandle& file, const FileState& now);

// A writer's hold on vl.idx between PrepareIndexWrite and KeepIndexFile.
struct IndexWrite {
  std::optional<FileHandle> file;  // vl.idx, stamped with the file before the write
};

// Under the exclusive lock, after RefreshIndex, before vl.dat (standing as
// `before`) is written. `growsFirst`: the write's first change makes the file
// longer, so a stop at any point leaves a size the stamp does not have. Any
// other write could keep the file's change time, when it comes within the
// same tick of the clock as the write the stamp describes: then vl.idx is
// first marked as describing no file, unless its own change time, later than
// the stamp's, proves that every write from now on moves vl.dat's past it.
IndexWrite PrepareIndexWrite(const DataDirectory& data, FileMemory& memory, const FileState& before,
                             bool growsFirst);

// After the write, synced, with `memory.index` told of it (NoteWrite): vl.idx
// gets the entry of `written` and the stamp `after`, or, when it described
// no file before or its entries have grown long, is written afresh.
void KeepIndexFile(const DataDirectory& data, FileMemory& memory, IndexWrite& prepared,
                   const std::vector<WrittenRecord>& written, const FileState& after);

// Runs `work` on the file's memory; a failure part way leaves nothing known
// that the file may no longer match.
template <class Work>
auto WithFileMemory(DataDirectory& data, Work&& work) {
  FileMemory& memory = DayFileMemory(data);
  try {
    return work(memory);
  } catch (...) {
    memory.Forget();
    throw;
  }
}

}  // namespace veltrano
