// The compaction: every step goes through file_ops, so the fault seam reaches
// each of them. Order: lock vl.dat (resolving a link there once: the directory
// of the locked file is held open from then on), see whether the listed
// record still holds the day (then check), remove this user's copies left by
// crashes, create a copy of its own name (O_EXCL), copy the records a block at
// a time in one pass that also finds the day when the list was stale (then
// check), sync, make sure the name still holds the locked file, keep the
// dropped records in vl.del, lock the copy, close, check the name again,
// rename over it, see that nothing but the rename touched it (then this copy's
// index takes in what the pass wrote), sync the directory, release. A failure
// before the rename removes the copy and leaves vl.dat untouched.
#include "store/compaction.h"

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/day_index.h"
#include "store/deleted_days.h"
#include "store/file_lock.h"
#include "store/file_memory.h"
#include "store/index_file.h"
#include "store/io_error.h"
#include "store/record_io.h"
#include "store/record_scan.h"

namespace veltrano {
namespace {

// Whether record `listed` still holds `day` (the list was not made stale).
bool ListedRecordHolds(const FileHandle& file, off_t length, int listed, DayNumber day) {
  return listed >= 1 && listed <= RecordCountForLength(length) &&
         ReadRecordAt(file, listed).Day() == day;
}

bool HoldsText(const DayRecord& record) {
  return std::any_of(record.slots.begin(), record.slots.end(),
                     [](const Slot& slot) { return slot.IsFilled(); });
}

// Collects the surviving records and writes them a block at a time.
class CopyWriter {
 public:
  explicit CopyWriter(const FileHandle& out) : out_(out) {
    block_.reserve(static_cast<std::size_t>(kScanBlockRecords) * kRecordSize);
  }

  void Add(const DayRecord& record) {
    const auto* bytes = reinterpret_cast<const char*>(&record);
    block_.insert(block_.end(), bytes, bytes + kRecordSize);
    if (block_.size() >= static_cast<std::size_t>(kScanBlockRecords) * kRecordSize) Flush();
  }

  void Flush() {
    if (block_.empty()) return;
    WriteAt(out_, block_.data(), block_.size(), written_);
    written_ += static_cast<off_t>(block_.size());
    block_.clear();
  }

 private:
  const FileHandle& out_;
  std::vector<char> block_;
  off_t written_ = 0;
};

// What one pass over the locked file found and wrote.
struct CopyPass {
  int dropped = 0;                      // the deleted day's record; 0: none found
  std::vector<DroppedRecord> toKeep;    // for vl.del: word-0 records with text, then the day
  std::vector<DayNumber> allDays;       // every record's word, as the file stands
  std::vector<DayNumber> copiedDays;    // every record's word, as the copy stands
  DayIndex copyIndex;                   // the copy's records, learned as written
  FileState written;                    // the copy once written and synced
};

// Copies every record but the deleted day's (record `listed`, or else the first
// that holds `day`) and the word-0 ones, and syncs the copy.
CopyPass WriteCompactedCopy(const FileHandle& from, off_t length, int listed, DayNumber day,
                            const FileHandle& to) {
  CopyPass pass;
  std::optional<DayRecord> deleted;
  CopyWriter writer(to);
  ScanRecordsIn(from, length, [&](int number, const DayRecord& record) {
    pass.allDays.push_back(record.Day());
    const bool isTheDay = listed != 0 ? number == listed : pass.dropped == 0 && record.Day() == day;
    if (isTheDay) {
      pass.dropped = number;
      deleted = record;
    } else if (record.Day() == EmptiedRecordDay) {
      if (HoldsText(record)) pass.toKeep.push_back({DeletionKind::EmptiedRecord, record});
    } else {
      writer.Add(record);
      pass.copiedDays.push_back(record.Day());
      pass.copyIndex.LearnWritten(static_cast<int>(pass.copiedDays.size()), record);
    }
    return true;
  });
  writer.Flush();
  SyncFile(to);
  pass.written = StateOf(to);
  if (deleted) {
    const bool emptied = deleted->Day() == EmptiedRecordDay;
    if (!emptied || HoldsText(*deleted)) {
      pass.toKeep.push_back({emptied ? DeletionKind::EmptiedRecord : DeletionKind::DeletedDay, *deleted});
    }
  }
  return pass;
}

// The copy's own name, made once with O_EXCL: "vl.tmp." and six random letters
// and digits, so that no other deletion, of this user's or another's, ever
// shares it, finds it in its way or has it planted. Mode 0600 until it gets
// vl.dat's. Removed again unless it was renamed into place.
class CompactionCopy {
 public:
  explicit CompactionCopy(const Directory& directory) : directory_(directory) {
    std::random_device random;
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 1;; ++attempt) {
      name_ = kCompactionFilePrefix;
      for (int i = 0; i < 6; ++i) name_ += kLetters[random() % kLetters.size()];
      try {
        file_ = OpenFileAt(directory_, name_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        return;
      } catch (const IoError& error) {
        if (error.number() != ErrorNumberFromErrno(EEXIST) || attempt == 100) throw;
      }
    }
  }
  ~CompactionCopy() {
    if (!renamed_) RemoveFileQuietlyAt(directory_, name_);  // a failure before is the one to report
  }
  CompactionCopy(const CompactionCopy&) = delete;
  CompactionCopy& operator=(const CompactionCopy&) = delete;

  const FileHandle& file() const { return file_; }
  void Close() { file_.Close(); }
  void RenameOver(const std::string& name) {
    RenameFileAt(directory_, name_, name);
    renamed_ = true;
  }

 private:
  const Directory& directory_;
  std::string name_;
  FileHandle file_;
  bool renamed_ = false;
};

// Under vl.dat's lock no deletion of this user's is under way there, so every
// copy of this user's beside it was left by a crash: it goes, and with it the
// disk space it holds (up to vl.dat's size). Other users' are theirs to clear.
// Housekeeping only: a directory that cannot be listed blocks no deletion.
void RemoveStaleCopies(const Directory& directory) {
  try {
    for (const std::string& name : ListOrdinaryFiles(directory)) {
      if (name != kCompactionFileName && !name.starts_with(kCompactionFilePrefix)) continue;
      const auto info = StatLinkAt(directory, name);
      if (info && S_ISREG(info->st_mode) && info->st_uid == ::geteuid()) {
        RemoveFileQuietlyAt(directory, name);
      }
    }
  } catch (const IoError&) {
  }
}

// A rename onto a name that no longer holds the locked file (another user
// swapped it since) would replace whatever is there now: refused.
void RefuseIfSwapped(const FileLocation& where, const FileHandle& locked) {
  if (!where.Names(locked)) {
    throw IoError(ErrorNumberFromErrno(ELOOP),
                  where.Shown() + ": replaced by another file during the deletion; nothing deleted");
  }
}

// The new vl.dat's index, when the file in place is still the copy exactly as
// the pass wrote it (the rename moves its change time only): then the records
// the pass learned are the file's, valid until the file changes again.
std::optional<DayIndex> IndexInPlace(const FileHandle& held, CopyPass& pass) {
  const FileState now = StateOf(held);
  if (!now.SameWrites(pass.written)) return std::nullopt;
  pass.copyIndex.AdoptWritten(now);
  return std::move(pass.copyIndex);
}

struct Replacement {
  DeletionOutcome outcome;
  std::optional<DayIndex> index;  // the new file's, proven (IndexInPlace)
  std::optional<IndexFileView> indexFile;  // vl.idx written for it
};

// vl.idx of the new file, written while its lock is still held, so that no
// other copy has written the file before vl.idx describes it. Without the
// proof the old vl.idx stays: it names the old file, which no longer is.
std::optional<IndexFileView> IndexFileOfCopy(const DataDirectory& data, const DayIndex& index,
                                             std::uint64_t counter) {
  const std::optional<FileState>& state = index.State();
  if (!state || !state->HasFineTimes()) return std::nullopt;
  return WriteIndexFile(data.directory(), {state->mode, state->owner, state->group}, index.Days(),
                        index.KeptTexts(), *state, counter + 1, /*clearLeftovers=*/true);
}

// Writes the copy whole beside the locked file (a rename cannot cross drives;
// when vl.dat is a link, that is the file the link names, and the link stays),
// keeps what it drops in vl.del, and renames it over the locked file; the copy
// is removed again if anything fails before the rename, or if the day is not
// found (nothing is deleted then).
Replacement ReplaceByCompactedCopy(const DataDirectory& data, const LockedFile& locked,
                                   off_t length, int listed, DayNumber day,
                                   const DeletionCheck& check, std::uint64_t counter) {
  const FileLocation& where = locked.location();
  RemoveStaleCopies(where.directory());
  CompactionCopy copy(where.directory());
  // Copies on other accounts must still be able to write the new vl.dat; its
  // read and write bits only: a set-id or executable file of this user's
  // holding bytes another user chose would be theirs to run.
  const struct stat dayFile = StatOpenFile(locked.file());
  const mode_t mode = dayFile.st_mode & 0666;
  SetFileMode(copy.file(), mode);
  CopyPass pass = WriteCompactedCopy(locked.file(), length, listed, day, copy.file());
  if (pass.dropped == 0) return {{false, std::move(pass.allDays)}, std::nullopt, std::nullopt};
  if (check && listed == 0) check(day);
  RefuseIfSwapped(where, locked.file());
  KeepDroppedRecords(data, pass.toKeep, std::time(nullptr), {mode, dayFile.st_uid, dayFile.st_gid});
  // The copy's own lock, taken before it bears vl.dat's name and held past the
  // close through a second descriptor: no other copy writes the new file
  // before this one has seen it as the pass left it.
  const FileHandle held = DuplicateFile(copy.file());
  LockOpenFile(held, LockKind::Exclusive);
  copy.Close();
  RefuseIfSwapped(where, locked.file());
  copy.RenameOver(where.name());
  std::optional<DayIndex> index = IndexInPlace(held, pass);
  std::optional<IndexFileView> indexFile;
  if (index) indexFile = IndexFileOfCopy(data, *index, counter);
  return {{true, std::move(pass.copiedDays)}, std::move(index), std::move(indexFile)};
}

}  // namespace

DeletionOutcome DeleteDayRecord(DataDirectory& data, int listedRecord, DayNumber listedDay,
                                const DeletionCheck& check) {
  auto file = LockedFile::Open(data.directory(), kDayFileName, LockKind::Exclusive, /*create=*/false);
  if (!file) return {};
  const off_t length = file->Size();
  if (RecordCountForLength(length) == 0) {
    file->Close();
    return {};
  }
  // A stale list (another copy compacted meanwhile) finds the day in the pass,
  // and only then is it checked.
  const int listed = ListedRecordHolds(file->file(), length, listedRecord, listedDay) ? listedRecord : 0;
  if (check && listed != 0) check(listedDay);
  const std::uint64_t counter = DayFileMemory(data).indexFile ? DayFileMemory(data).indexFile->counter : 0;
  Replacement replaced = ReplaceByCompactedCopy(data, *file, length, listed, listedDay, check, counter);
  if (replaced.outcome.deleted) {
    // The rename is durable only once the directory is.
    SyncDirectory(file->location().directory());
    // What the pass wrote is the file's index, and the next screen and search
    // read nothing; without that proof the next lookup reads the file afresh.
    FileMemory& memory = DayFileMemory(data);
    memory.Forget();
    if (replaced.index) memory.index = std::move(*replaced.index);
    memory.indexFile = std::move(replaced.indexFile);
  }
  file->Close();
  return replaced.outcome;
}

}  // namespace veltrano
