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
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>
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
std::filesystem::path RealDayFile(const std::string& fileName) {
  const auto link = StatLink(fileName);
  if (!link || !S_ISLNK(link->st_mode)) return fileName;
  std::error_code error;
  std::filesystem::path target = std::filesystem::canonical(fileName, error);
  if (error) ThrowErrno(error.value(), fileName + ": resolve link");
  return target;
}

// The copy is made beside the file it replaces: a rename cannot cross drives.
std::string CopyNameBeside(const std::filesystem::path& dayFile) {
  return (dayFile.parent_path() / kCompactionFileName).string();
}

std::string DirectoryOf(const std::filesystem::path& dayFile) {
  return dayFile.has_parent_path() ? dayFile.parent_path().string() : std::string(".");
}

// Writes vl.tmp whole, keeps what it drops in vl.del, and renames it over
// `dayFile`; vl.tmp is removed again if anything fails before the rename, or
// if the day is not found (nothing is deleted then).
DeletionOutcome ReplaceByCompactedCopy(const std::filesystem::path& dayFile, const std::string& fileName,
                                       const FileHandle& from, off_t length, int listed,
                                       DayNumber day, const DeletionCheck& check) {
  const std::string copyName = CopyNameBeside(dayFile);
  RemoveFile(copyName);
  FileHandle copy = OpenFile(copyName, O_WRONLY | O_CREAT | O_EXCL);
  try {
    // Copies on other accounts must still be able to write the new vl.dat.
    const mode_t mode = StatOpenFile(from).st_mode & 07777;
    SetFileMode(copy, mode);
    CopyPass pass = WriteCompactedCopy(from, length, listed, day, copy);
    if (pass.dropped == 0) {
      copy.Close();
      RemoveFile(copyName);
      return {false, std::move(pass.allDays)};
    }
    if (check && listed == 0) check(day);
    KeepDroppedRecords(fileName, pass.toKeep, std::time(nullptr), mode);
    copy.Close();
    RenameFile(copyName, dayFile.string());
    return {true, std::move(pass.copiedDays)};
  } catch (...) {
    ::unlink(copyName.c_str());  // best effort: the first failure is the one to report
    throw;
  }
}

}  // namespace

DeletionOutcome DeleteDayRecord(const std::string& fileName, int listedRecord, DayNumber listedDay,
                                const DeletionCheck& check) {
  auto file = LockedFile::Open(fileName, LockKind::Exclusive, /*create=*/false);
  if (!file) return {};
  const off_t length = file->Size();
  // A stale list (another copy compacted meanwhile) finds the day in the pass,
  // and only then is it checked.
  const int listed = ListedRecordHolds(file->file(), length, listedRecord, listedDay) ? listedRecord : 0;
  if (check && listed != 0) check(listedDay);
  const std::filesystem::path dayFile = RealDayFile(fileName);
  DeletionOutcome outcome =
      ReplaceByCompactedCopy(dayFile, fileName, file->file(), length, listed, listedDay, check);
  if (outcome.deleted) SyncDirectory(DirectoryOf(dayFile));
  file->Close();
  return outcome;
}

}  // namespace veltrano
