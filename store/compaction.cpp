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
#include <filesystem>
#include <system_error>
#include <vector>

#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/record_io.h"
#include "store/record_scan.h"

namespace veltrano {
namespace {

// Record `listed` if it still holds `day`, else the first record of `day`; 0: gone.
// A plain pass rather than the day index: word 0 (a listed 12-31-1979) is
// looked for here too.
int ChooseRecord(const FileHandle& file, off_t length, int listed, DayNumber day) {
  if (listed >= 1 && listed <= RecordCountForLength(length) &&
      ReadRecordAt(file, listed).Day() == day) {
    return listed;
  }
  DayRecord ignored;
  return FindRecordIn(file, length, day, ignored);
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

// The rename is durable only once the directory is; a file system that cannot
// sync a directory (EINVAL on some network drives) still did the rename.
void SyncDirectoryOfRename(const std::string& directoryName) {
  FileHandle directory = OpenFile(directoryName, O_RDONLY | O_DIRECTORY);
  try {
    SyncFile(directory);
  } catch (const IoError& error) {
    if (error.number() != ErrorNumberFromErrno(EINVAL)) throw;
  }
  directory.Close();
}

// Writes vl.tmp whole and renames it over `dayFile`; vl.tmp is removed again
// if anything fails before the rename.
void ReplaceByCompactedCopy(const std::filesystem::path& dayFile, const FileHandle& from,
                            off_t length, int dropped) {
  const std::string copyName = CopyNameBeside(dayFile);
  RemoveFile(copyName);
  FileHandle copy = OpenFile(copyName, O_WRONLY | O_CREAT | O_EXCL);
  try {
    // Copies on other accounts must still be able to write the new vl.dat.
    SetFileMode(copy, StatOpenFile(from).st_mode & 07777);
    WriteCompactedCopy(from, length, dropped, copy);
    copy.Close();
    RenameFile(copyName, dayFile.string());
  } catch (...) {
    ::unlink(copyName.c_str());  // best effort: the first failure is the one to report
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
  const std::filesystem::path dayFile = RealDayFile(fileName);
  ReplaceByCompactedCopy(dayFile, file->file(), length, dropped);
  SyncDirectoryOfRename(DirectoryOf(dayFile));
  file->Close();
  return true;
}

}  // namespace veltrano
