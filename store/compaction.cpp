// The compaction: every step goes through file_ops, so the fault seam reaches
// each of them. Order: lock vl.dat, see whether the listed record still holds
// the day (then check), remove any old vl.tmp, create it afresh (O_EXCL: a
// link planted at the name is never followed), copy the records a block at a
// time in one pass that also finds the day when the list was stale (then
// check), sync, keep the dropped records in vl.del, close, rename over vl.dat,
// sync the directory, release. A failure before the rename removes vl.tmp and
// leaves vl.dat untouched.
#include "store/compaction.h"

#include <fcntl.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "store/deleted_days.h"
#include "store/file_lock.h"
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
    } else if (record.Day() == 0) {
      if (HoldsText(record)) pass.toKeep.push_back({DeletionKind::EmptiedRecord, record});
    } else {
      writer.Add(record);
      pass.copiedDays.push_back(record.Day());
    }
    return true;
  });
  writer.Flush();
  SyncFile(to);
  if (deleted) {
    const bool emptied = deleted->Day() == 0;
    if (!emptied || HoldsText(*deleted)) {
      pass.toKeep.push_back({emptied ? DeletionKind::EmptiedRecord : DeletionKind::DeletedDay, *deleted});
    }
  }
  return pass;
}

// Where the records really lie: vl.dat itself or, when vl.dat is a link the
// store agreed to follow, the file it names. The copy is renamed over that file,
// so the link (and every copy that reads through it) keeps naming one file.
struct ReplacedFile {
  const Directory* dataDirectory;
  std::optional<Directory> linkTarget;  // the linked file's directory, when vl.dat is a link
  std::string name;

  const Directory& directory() const { return linkTarget ? *linkTarget : *dataDirectory; }
};

ReplacedFile RealDayFile(const DataDirectory& data) {
  const auto link = StatLinkAt(data.directory(), kDayFileName);
  if (!link || !S_ISLNK(link->st_mode)) return {&data.directory(), std::nullopt, kDayFileName};
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(data.DayFilePath(), error);
  if (error) ThrowErrno(error.value(), data.DayFilePath() + ": resolve link");
  return {&data.directory(), Directory::Open(target.parent_path().string()),
          target.filename().string()};
}

// Writes vl.tmp whole, keeps what it drops in vl.del, and renames it over
// `dayFile`, beside it (a rename cannot cross drives); vl.tmp is removed again
// if anything fails before the rename, or if the day is not found (nothing is
// deleted then).
DeletionOutcome ReplaceByCompactedCopy(const ReplacedFile& dayFile, const DataDirectory& data,
                                       const FileHandle& from, off_t length, int listed,
                                       DayNumber day, const DeletionCheck& check) {
  const Directory& directory = dayFile.directory();
  RemoveFileAt(directory, kCompactionFileName);
  FileHandle copy = OpenFileAt(directory, kCompactionFileName, O_WRONLY | O_CREAT | O_EXCL);
  try {
    // Copies on other accounts must still be able to write the new vl.dat.
    const mode_t mode = StatOpenFile(from).st_mode & 07777;
    SetFileMode(copy, mode);
    CopyPass pass = WriteCompactedCopy(from, length, listed, day, copy);
    if (pass.dropped == 0) {
      copy.Close();
      RemoveFileAt(directory, kCompactionFileName);
      return {false, std::move(pass.allDays)};
    }
    if (check && listed == 0) check(day);
    KeepDroppedRecords(data.DayFilePath(), pass.toKeep, std::time(nullptr), mode);
    copy.Close();
    RenameFileAt(directory, kCompactionFileName, dayFile.name);
    return {true, std::move(pass.copiedDays)};
  } catch (...) {
    RemoveFileQuietlyAt(directory, kCompactionFileName);  // the first failure is the one to report
    throw;
  }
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
  const ReplacedFile dayFile = RealDayFile(data);
  DeletionOutcome outcome =
      ReplaceByCompactedCopy(dayFile, data, file->file(), length, listed, listedDay, check);
  // The rename is durable only once the directory is.
  if (outcome.deleted) SyncDirectory(dayFile.directory());
  file->Close();
  return outcome;
}

}  // namespace veltrano
