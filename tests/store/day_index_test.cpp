// Tests of the day index behind FindDayRecord and UpdateDayRecord on real
// files: what another process does to vl.dat between two lookups of this one
// (append, save in place, compaction, truncation, replacement, deletion,
// duplicates, a damaged tail filled out), each a row of one table, checked by
// the answer, by what the lookup read (the kernel's count of bytes) and by a
// save of this copy that must land in its own day's record; this copy's own
// saves kept in the index without a rescan; record counts past 2^31.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "store/day_file.h"
#include "store/io_error.h"
#include "store/record_io.h"
#include "store/record_scan.h"
#include "store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

using testing::BytesReadBy;
using testing::ErrorNumberOf;
using testing::MakeRecord;
using testing::ReadFileBytes;
using testing::RecordBytes;
using testing::RunTogether;
using testing::WriteDays;
using testing::WriteFileBytes;

constexpr int kDays = 300;
// Record 301 is a second record of day 150; record 302 a damaged tail of day 400.
constexpr int kSecondOf150 = kDays + 1;
constexpr int kDamagedTail = kDays + 2;
constexpr std::size_t kTailBytes = 3000;
// Reads of more than this many records' bytes are a rebuild (the file is 302).
constexpr std::uint64_t kRebuildBytes = 10 * kRecordSize;

std::string FirstSlot(const DayRecord& record) {
  const std::string text(record.At(1).View());
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A file of other days, days 1001.., in the place of vl.dat: by a rename (a new
// file) or by rewriting vl.dat itself (the same file, longer).
std::string OtherDays(int records) {
  std::string bytes;
  for (int i = 1; i <= records; ++i) {
    bytes += RecordBytes(MakeRecord(static_cast<DayNumber>(1000 + i), "day " + std::to_string(1000 + i)));
  }
  return bytes;
}

// A compaction by another copy: the records from record 101 on, renamed over vl.dat.
void CompactAwayTheFirstHundred() {
  WriteFileBytes(PathIn("vl.tmp"), ReadFileBytes(DayFile()).substr(100 * kRecordSize));
  std::filesystem::rename(PathIn("vl.tmp"), DayFile());
}

struct OtherProcessCase {
  const char* what;
  std::function<void()> otherProcess;
  DayNumber day;      // looked up by this copy afterwards
  int record;         // 0: no record
  const char* firstSlot;
  bool rebuilds;
};

const OtherProcessCase kCases[] = {
    {"appends a day", [] { UpdateDayRecord(Data(), 500, [](DayRecord& r) { r.At(1).Assign("appended"); }); },
     500, kDamagedTail + 1, "appended", false},
    {"saves in place", [] { UpdateDayRecord(Data(), 42, [](DayRecord& r) { r.At(1).Assign("changed"); }); },
     42, 42, "changed", false},
    {"fills out the damaged tail",
     [] { UpdateDayRecord(Data(), 400, [](DayRecord& r) { r.At(1).Assign("filled"); }); }, 400,
     kDamagedTail, "filled", false},
    {"appends a second record of a day (as a conversion run twice does)",
     [] { WriteDayRecord(Data(), CountDayRecords(Data()) + 1, MakeRecord(100, "second 100")); }, 100, 100,
     "day 100", false},
    {"compacts by renaming a shorter copy over vl.dat", CompactAwayTheFirstHundred, 250, 150, "day 250",
     true},
    {"truncates the file", [] { ASSERT_EQ(::truncate(DayFile().c_str(), 200 * kRecordSize), 0); }, 250, 0, "", true},
    {"renames a longer file of other days over it",
     [] {
       WriteFileBytes(PathIn("vl.tmp"), OtherDays(400));
       std::filesystem::rename(PathIn("vl.tmp"), DayFile());
     },
     1100, 100, "day 1100", true},
    {"rewrites it in place as a longer file of other days", [] { WriteFileBytes(DayFile(), OtherDays(400)); },
     1100, 100, "day 1100", true},
    {"empties the first record of a day for deletion",
     [] {
       const int fd = ::open(DayFile().c_str(), O_WRONLY);
       const DayRecord blank = DayRecord::Blank();
       ASSERT_EQ(::pwrite(fd, &blank, sizeof blank, RecordOffset(150)), static_cast<ssize_t>(sizeof blank));
       ::close(fd);
     },
     150, kSecondOf150, "second 150", true},
};

class DayIndexTest : public testing::StoreTest {
 protected:
  // Days 1..300, a second record of day 150, a damaged tail of day 400; a fresh
  // file each time, and this copy's index built from it.
  void WriteBaseFile() {
    std::filesystem::remove(DayFile());
    std::vector<DayNumber> days;
    for (int day = 1; day <= kDays; ++day) days.push_back(static_cast<DayNumber>(day));
    WriteDays(DayFile(), days);
    const std::string tail = RecordBytes(MakeRecord(400, "day 400")).substr(0, kTailBytes);
    WriteFileBytes(DayFile(), ReadFileBytes(DayFile()) + RecordBytes(MakeRecord(150, "second 150")) + tail);
    DayRecord record;
    ASSERT_EQ(FindDayRecordInto(Data(), 150, record), 150);
  }

  // This copy saves `day` after looking it up as `record`: the save lands in that
  // record (or appends), and every other whole record stays as it was.
  void ExpectASaveLandsInItsOwnRecord(DayNumber day, int record) {
    const std::string before = ReadFileBytes(DayFile());
    const int expected = record != 0 ? record : CountDayRecords(Data()) + 1;
    EXPECT_EQ(UpdateDayRecord(Data(), day, [](DayRecord& r) { r.At(2).Assign("mine"); }), expected);
    const std::string after = ReadFileBytes(DayFile());
    for (std::size_t r = 1; r * kRecordSize <= before.size(); ++r) {
      if (static_cast<int>(r) == expected) continue;
      ASSERT_EQ(after.substr((r - 1) * kRecordSize, kRecordSize), before.substr((r - 1) * kRecordSize, kRecordSize))
          << "the save changed record " << r;
    }
    const DayRecord saved = ReadDayRecord(Data(), expected);
    EXPECT_EQ(saved.Day(), day);
    EXPECT_EQ(std::string(saved.At(2).View()).substr(0, 5), "mine ");
  }
};

TEST_F(DayIndexTest, WhatAnotherProcessDoesToTheFileIsSeenAtTheNextLookup) {
  if (!testing::BytesReadSoFar()) GTEST_SKIP() << "this system does not count the bytes a process reads";
  for (const OtherProcessCase& c : kCases) {
    SCOPED_TRACE(std::string("another process ") + c.what);
    WriteBaseFile();
    ASSERT_EQ(RunTogether(1, [&](int) { return c.otherProcess(), 0; }), std::vector<int>{0});
    DayRecord record;
    int found = -1;
    const auto bytes = BytesReadBy([&] { found = FindDayRecordInto(Data(), c.day, record); });
    EXPECT_EQ(found, c.record);
    EXPECT_EQ(FirstSlot(record), c.firstSlot);
    EXPECT_EQ(*bytes > kRebuildBytes, c.rebuilds) << *bytes << " bytes read";
    ExpectASaveLandsInItsOwnRecord(c.day, c.record);
  }
}

// A save and the repaint after it need no scan: the save reads the one record it
// changes (none for a new day) and the repaint reads nothing it already has; the
// next lookup of the day reads its record again, and a miss reads nothing.
TEST_F(DayIndexTest, ThisCopysOwnSavesKeepTheIndexWithoutARescan) {
  if (!testing::BytesReadSoFar()) GTEST_SKIP() << "this system does not count the bytes a process reads";
  WriteBaseFile();
  DayRecord record;
  const struct {
    const char* what;
    std::function<void()> operation;
    std::uint64_t mostBytes;
  } steps[] = {
      {"a save of a new day", [] { UpdateDayRecord(Data(), 600, [](DayRecord& r) { r.At(1).Assign("new"); }); }, 0},
      {"the repaint after it", [&] { EXPECT_EQ(FindDayRecordInto(Data(), 600, record), kDamagedTail + 1); }, 0},
      {"the next lookup of that day", [&] { EXPECT_EQ(FindDayRecordInto(Data(), 600, record), kDamagedTail + 1); },
       kRecordSize},
      {"a save in place", [] { UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(1).Assign("kept"); }); },
       kRecordSize},
      {"the repaint after it", [&] { EXPECT_EQ(FindDayRecordInto(Data(), 20, record), 20); }, 0},
      {"a lookup of a missing day", [&] { EXPECT_EQ(FindDayRecordInto(Data(), 777, record), 0); }, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto bytes = BytesReadBy(step.operation);
    // Asking the kernel costs a few bytes more or less as its figures grow.
    EXPECT_LE(*bytes, step.mostBytes + 64);
  }
  EXPECT_EQ(FirstSlot(record), "");
  ASSERT_EQ(FindDayRecordInto(Data(), 20, record), 20);
  EXPECT_EQ(FirstSlot(record), "kept");
  ASSERT_EQ(FindDayRecordInto(Data(), 600, record), kDamagedTail + 1);
  EXPECT_EQ(FirstSlot(record), "new");
}

// Whether the system clock's file-time tick has passed the time `name` was last
// written at.
bool ATickHasPassedSince(const std::string& name) {
  struct stat info {};
  timespec now{};
  ::stat(name.c_str(), &info);
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now.tv_sec > info.st_mtim.tv_sec ||
         (now.tv_sec == info.st_mtim.tv_sec && now.tv_nsec > info.st_mtim.tv_nsec);
}

// The repaint's shortcut holds only while the file is exactly as the save left
// it: a save of the same day by another process in between is read. (A write
// within the same tick of the file times as this copy's save can look the
// same; the other process writes once that tick has passed, as any save that
// comes after a key press in another copy does.)
TEST_F(DayIndexTest, TheRepaintAfterASaveReadsWhatAnotherProcessWroteSince) {
  WriteBaseFile();
  UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(1).Assign("this copy"); });
  ASSERT_EQ(RunTogether(1,
                        [](int) {
                          while (!ATickHasPassedSince(DayFile())) {
                          }
                          UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(3).Assign("other copy"); });
                          return 0;
                        }),
            std::vector<int>{0});
  DayRecord record;
  ASSERT_EQ(FindDayRecordInto(Data(), 20, record), 20);
  EXPECT_EQ(FirstSlot(record), "this copy");
  EXPECT_EQ(std::string(record.At(3).View()).substr(0, 10), "other copy");
}

// Eight copies saving the same few days over and over, each into its own line:
// every copy's index must see the others' appends, or it would append a second
// record of a day, and every save must start from the record as it is in the
// file, or a line would be lost.
TEST_F(DayIndexTest, CopiesSavingTheSameDaysKeepOneRecordPerDayAndEveryLine) {
  SetLockTimeout(std::chrono::seconds(60));
  constexpr int kCopies = 8;
  constexpr int kSavesEach = 40;
  constexpr int kSharedDays = 25;
  const auto codes = RunTogether(kCopies, [](int copy) {
    for (int i = 0; i < kSavesEach; ++i) {
      const auto day = static_cast<DayNumber>(1 + (copy * 7 + i) % kSharedDays);
      DayRecord seen;
      FindDayRecordInto(Data(), day, seen);  // a repaint before the save, as the main screen does
      UpdateDayRecord(Data(), day, [&](DayRecord& r) { r.At(copy + 1).Assign("copy " + std::to_string(copy)); });
      // At a user's pace, however unfair the lock: one copy that keeps it
      // would do all its saves before the others start, and see no one else's.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
  });
  EXPECT_EQ(codes, std::vector<int>(kCopies, 0));
  ASSERT_EQ(CountDayRecords(Data()), kSharedDays) << "a day was stored twice";
  // 40 saves each go round all 25 days: every day holds every copy's line.
  std::set<DayNumber> days;
  ScanDayRecords(Data(), [&](int recordNumber, const DayRecord& record) {
    days.insert(record.Day());
    for (int copy = 0; copy < kCopies; ++copy) {
      EXPECT_EQ(std::string(record.At(copy + 1).View()).substr(0, 7), "copy " + std::to_string(copy) + " ")
          << "record " << recordNumber;
    }
    return true;
  });
  EXPECT_EQ(days.size(), static_cast<std::size_t>(kSharedDays));
}

// Past 2^31 records an int count would wrap and a new day would overwrite
// another's record: such a file is refused, and nothing is written to it.
TEST_F(DayIndexTest, AFileOfMoreRecordsThanARecordNumberHoldsIsRefusedWithError61) {
  const off_t tooMany = static_cast<off_t>(kMostRecords + 1) * kRecordSize;
  EXPECT_EQ(RecordCountForLength(tooMany), kMostRecords + 1);
  EXPECT_EQ(RecordCountForLength(tooMany - kRecordSize), kMostRecords);
  WriteFileBytes(DayFile(), "");
  if (::truncate(DayFile().c_str(), tooMany) != 0) {
    GTEST_SKIP() << "the file system here does not allow a sparse file of " << tooMany
                 << " bytes: " << std::strerror(errno);
  }
  DayRecord record;
  const struct {
    const char* what;
    std::function<void()> operation;
  } operations[] = {
      {"count", [] { CountDayRecords(Data()); }},
      {"find", [&] { FindDayRecordInto(Data(), 5473, record); }},
      {"save", [] { UpdateDayRecord(Data(), 5473, [](DayRecord&) {}); }},
      {"write", [] { WriteDayRecord(Data(), 1, MakeRecord(5473, "")); }},
      {"read", [] { ReadDayRecord(Data(), 1); }},
      {"scan", [] { ScanDayRecords(Data(), [](int, const DayRecord&) { return true; }); }},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.what);
    EXPECT_EQ(ErrorNumberOf(operation.operation), 61);
  }
  struct stat info {};
  ASSERT_EQ(::stat(DayFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_size, tooMany);
  EXPECT_EQ(info.st_blocks, 0) << "something was written into the file";
  ASSERT_EQ(::truncate(DayFile().c_str(), tooMany - kRecordSize), 0);
  EXPECT_EQ(CountDayRecords(Data()), std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace veltrano
