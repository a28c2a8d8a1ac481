// The compaction: every step goes through file_ops, so the fault seam reaches
// each of them. Order: lock vl.dat, choose the record, check, remove any old
// vl.tmp, create it afresh (O_EXCL: a link planted at the name is never
// followed), copy the records a block at a time, sync, close, rename over
// vl.dat, sync the directory, release. A failure before the rename removes
// vl.tmp and leaves vl.dat untouched.
#include "store/compaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/record_io.h"
#include "store/record_scan.h"

namespace veltrano {
namespace {

// Record `listed` if it still holds `day`, else the first record of `day`; 0: gone.
// A plain pass rather than the lookup by day: word 0 (a listed 12-31-1979) is
// looked for here too.
int ChooseRecord(const FileHandle& file, off_t length, int listed, DayNumber day) {
  if (listed >= 1 && listed <= RecordCountForLength(length) &&
      ReadRecordAt(file, listed).Day() == day) {
    return listed;
  }
  int found = 0;
  ScanRecordsIn(file, length, [&](int number, const DayRecord& record) {
    if (record.Day() != day) return true;
    found = number;
    return false;
  });
  return found;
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

void WriteCompactedCopy(const FileHandle& from, off_t length, int dropped, const FileHandle& to) {
  CopyWriter writer(to);
  ScanRecordsIn(from, length, [&](int number, const DayRecord& record) {
    if (number != dropped && record.Day() != 0) writer.Add(record);
    return true;
  });
  writer.Flush();
  SyncFile(to);
}

// The rename is durable only once the directory is; a file system that cannot
// sync a directory (EINVAL on some network drives) still did the rename.
void SyncDirectoryOfRename() {
  FileHandle directory = OpenFile(".", O_RDONLY | O_DIRECTORY);
  try {
    SyncFile(directory);
  } catch (const IoError& error) {
    if (error.number() != ErrorNumberFromErrno(EINVAL)) throw;
  }
  directory.Close();
}

// Writes vl.tmp whole and renames it over `fileName`; vl.tmp is removed again
// if anything fails before the rename.
void ReplaceByCompactedCopy(const std::string& fileName, const FileHandle& from, off_t length,
                            int dropped) {
  RemoveFile(kCompactionFileName);
  FileHandle copy = OpenFile(kCompactionFileName, O_WRONLY | O_CREAT | O_EXCL);
  try {
    // Copies on other accounts must still be able to write the new vl.dat.
    SetFileMode(copy, StatOpenFile(from).st_mode & 07777);
    WriteCompactedCopy(from, length, dropped, copy);
    copy.Close();
    RenameFile(kCompactionFileName, fileName);
  } catch (...) {
    ::unlink(kCompactionFileName);  // best effort: the first failure is the one to report
    throw;
  }
}

}  // namespace

bool DeleteDayRecord(const std::string& fileName, int listedRecord, DayNumber listedDay,
                     const DeletionCheck& check) {
  auto file = LockedFile::Open(fileName, LockKind::Exclusive, /*create=*/false);
  if (!file) return false;
  const off_t length = file->Size();
  const int dropped = ChooseRecord(file->file(), length, listedRecord, listedDay);
  if (dropped == 0) {
    file->Close();
    return false;
  }
  if (check) check(listedDay);
  ReplaceByCompactedCopy(fileName, file->file(), length, dropped);
  SyncDirectoryOfRename();
  file->Close();
  return true;
}

}  // namespace veltrano
