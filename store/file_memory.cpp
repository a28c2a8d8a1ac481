// Keeping the index in memory and vl.idx on disk true to vl.dat. vl.idx is
// trusted only when its stamp is vl.dat's state exactly and the file's time
// stamps are finer than a second (on a coarser file system two writes in one
// second would look the same): otherwise every start does the full pass, as
// it always did.
#include "store/file_memory.h"

#include <array>
#include <cstdint>

#include "store/record_io.h"

namespace veltrano {
namespace {

// Entries past this many bytes (some thousand saves) go into a new base, so
// that a start reads a few hundred kilobytes at most.
constexpr std::size_t kMostEntryBytes = 256 * 1024;

DayNumber DayWordAt(const FileHandle& file, int recordNumber) {
  std::array<std::uint8_t, 2> word{};
  if (ReadAt(file, word.data(), word.size(), RecordOffset(recordNumber)) != word.size()) return 0;
  return DayFromWordBytes(word[0], word[1]);
}

DayFileAccess AccessOf(const FileState& state) { return {state.mode, state.owner, state.group}; }

bool Describes(const IndexFileView& view, const FileState& now) {
  return view.valid && view.stamp.Unchanged(now) && view.recordCount == RecordCountForLength(now.size);
}

// A new vl.idx of what the index knows (its texts too, when all are kept).
void WriteFreshIndexFile(const DataDirectory& data, FileMemory& memory, std::uint64_t counter,
                         const KeptDays* texts, IndexUse use) {
  const std::optional<FileState>& state = memory.index.State();
  memory.indexFile.reset();
  if (!state || !state->HasFineTimes()) return;
  memory.indexFile = WriteIndexFile(data.directory(), AccessOf(*state), memory.index.Days(), texts, *state,
                                    counter + 1, use == IndexUse::Writing);
  if (memory.indexFile) memory.staleIndexFile.reset();
}

// Another copy wrote since this copy last looked, and vl.idx tells what: its
// new entries (a few hundred bytes) are read and their records taken in, texts
// and all. Unchanged: vl.idx describes the file as it was, so something else
// changed it.
IndexTail FollowOtherWrites(const DataDirectory& data, FileMemory& memory, const FileState& now) {
  if (!memory.indexFile || !memory.index.State() || !memory.index.State()->SameFile(now)) return IndexTail::Other;
  std::vector<IndexedWrite> written;
  const IndexTail tail =
      ReadIndexTail(data.directory(), AccessOf(now), *memory.indexFile, memory.index.Days(), written);
  if (tail != IndexTail::Grown) return tail;
  if (!Describes(*memory.indexFile, now)) return IndexTail::Other;
  for (const IndexedWrite& write : written) memory.index.NoteWrite(write.recordNumber, write.record, now);
  return IndexTail::Grown;
}

// The vl.idx seen last not to describe the file stands as it was then.
bool StillStale(const DataDirectory& data, FileMemory& memory, const FileState& now) {
  if (!memory.staleIndexFile) return false;
  const std::optional<IndexFileIdentity> seen = IdentityOfIndexFile(data.directory(), AccessOf(now));
  if (seen && *seen == *memory.staleIndexFile) return true;
  memory.staleIndexFile.reset();
  return false;
}

}  // namespace

bool RefreshIndex(const DataDirectory& data, FileMemory& memory, const FileHandle& file,
                  const FileState& now, IndexUse use) {
  DayIndex& index = memory.index;
  if (index.State() && index.State()->Unchanged(now)) return false;
  std::uint64_t counter = 0;
  if (now.HasFineTimes()) {
    const IndexTail tail = FollowOtherWrites(data, memory, now);
    if (tail == IndexTail::Grown) return false;
    if (memory.indexFile) {
      counter = memory.indexFile->counter;
      if (tail == IndexTail::Unchanged) memory.staleIndexFile = IdentityOf(*memory.indexFile);
    }
    memory.indexFile.reset();
    std::optional<IndexFileView> view;
    if (tail == IndexTail::Other && !StillStale(data, memory, now)) {
      view = ReadIndexFile(data.directory(), AccessOf(now));
    }
    if (view && Describes(*view, now)) {
      index.Adopt(std::move(view->days), now);
      view->days = {};
      memory.indexFile = std::move(view);
      memory.staleIndexFile.reset();
      return false;
    }
    if (view) {
      counter = view->counter;
      memory.staleIndexFile = IdentityOf(*view);
    }
  }
  memory.indexFile.reset();
  index.Refresh(file, now);
  // After a full pass a new vl.idx saves the next copies theirs; after reading
  // another program's appends only, the next start makes it.
  const KeptDays& read = index.TextsJustRead();
  if (!read.Complete()) return false;
  WriteFreshIndexFile(data, memory, counter, &read, use);
  return true;
}

void RebuildIndex(const DataDirectory& data, FileMemory& memory, const FileHandle& file,
                  const FileState& now, IndexUse use) {
  const std::uint64_t counter = memory.indexFile ? memory.indexFile->counter : 0;
  memory.index.Rebuild(file, now);
  WriteFreshIndexFile(data, memory, counter, &memory.index.TextsJustRead(), use);
}

FoundRecord FindThroughIndex(const DataDirectory& data, FileMemory& memory, const FileHandle& file,
                             const FileState& now, DayNumber day, IndexUse use) {
  RefreshIndex(data, memory, file, now, use);
  DayIndex& index = memory.index;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int recordNumber = index.FirstRecordOf(day);
    if (recordNumber == 0) return {};
    DayRecord candidate;
    // A writer takes a kept record only once the file shows the day's word
    // at its place (two bytes read, not the record).
    if (index.KeptRecord(recordNumber, candidate) && candidate.Day() == day &&
        (use == IndexUse::Reading || DayWordAt(file, recordNumber) == day)) {
      return {recordNumber, candidate};
    }
    candidate = ReadRecordAt(file, recordNumber);
    if (candidate.Day() == day) {
      index.Keep(recordNumber, candidate);
      return {recordNumber, candidate};
    }
    RebuildIndex(data, memory, file, now, use);
  }
  return {};
}

const KeptDays& TextsOfEveryRecord(const DataDirectory& data, FileMemory& memory,
                                   const FileHandle& file, const FileState& now) {
  // Where nothing can be kept (whole-second times), one pass, not two.
  if (RefreshIndex(data, memory, file, now, IndexUse::Reading)) return memory.index.TextsJustRead();
  if (const KeptDays* kept = memory.index.KeptTexts()) return *kept;
  if (memory.indexFile) {
    if (std::optional<KeptDays> texts = ReadIndexTexts(data.directory(), AccessOf(now), *memory.indexFile, memory.index.Days())) {
      memory.index.AdoptTexts(std::move(*texts));
      if (const KeptDays* kept = memory.index.KeptTexts()) return *kept;
    }
  }
  RebuildIndex(data, memory, file, now, IndexUse::Reading);
  return memory.index.TextsJustRead();
}

IndexWrite PrepareIndexWrite(const DataDirectory& data, FileMemory& memory, const FileState& before,
                             bool growsFirst) {
  IndexWrite prepared;
  if (!before.HasFineTimes()) return prepared;
  const DayFileAccess access = AccessOf(before);
  if (memory.indexFile) prepared.file = OpenIndexFileAsViewed(data.directory(), access, *memory.indexFile);
  if (!prepared.file) {
    // Another copy may have written a vl.idx of this very state since this
    // copy last looked: a write must not leave it matching.
    if (StillStale(data, memory, before)) return prepared;
    memory.indexFile = ReadIndexFile(data.directory(), access);
    if (memory.indexFile && !Describes(*memory.indexFile, before)) memory.indexFile.reset();
    if (!memory.indexFile) return prepared;
    prepared.file = OpenIndexFileAsViewed(data.directory(), access, *memory.indexFile);
    if (!prepared.file) {
      // One this copy may read but not write: it must go.
      RemoveIndexFile(data.directory());
      memory.indexFile.reset();
      return prepared;
    }
  }
  const IndexFileView& view = *memory.indexFile;
  const bool laterClock = view.device == before.device &&
                          (view.changed.tv_sec > before.changed.tv_sec ||
                           (view.changed.tv_sec == before.changed.tv_sec && view.changed.tv_nsec > before.changed.tv_nsec));
  if (growsFirst || laterClock) return prepared;
  if (!AppendIndexMark(*prepared.file, *memory.indexFile)) {
    RemoveIndexFile(data.directory());
    prepared.file.reset();
    memory.indexFile.reset();
  }
  return prepared;
}

void KeepIndexFile(const DataDirectory& data, FileMemory& memory, IndexWrite& prepared,
                   const std::vector<WrittenRecord>& written, const FileState& after) {
  if (!after.HasFineTimes()) return;
  if (prepared.file && memory.indexFile && AppendIndexEntry(*prepared.file, *memory.indexFile, written, after)) {
    (void)QuietClose(*prepared.file);
    if (memory.indexFile->entries.size() <= kMostEntryBytes) return;
    // A new base: the texts this copy keeps, else vl.idx's own.
    const KeptDays* texts = memory.index.KeptTexts();
    std::optional<KeptDays> read;
    if (texts == nullptr) {
      read = ReadIndexTexts(data.directory(), AccessOf(after), *memory.indexFile, memory.index.Days());
      if (read) texts = &*read;
    }
    WriteFreshIndexFile(data, memory, memory.indexFile->counter, texts, IndexUse::Writing);
    return;
  }
  if (prepared.file) (void)QuietClose(*prepared.file);
  const std::uint64_t counter = memory.indexFile ? memory.indexFile->counter : 0;
  WriteFreshIndexFile(data, memory, counter, memory.index.KeptTexts(), IndexUse::Writing);
}

}  // namespace veltrano
