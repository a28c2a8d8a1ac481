// Tests of the one block-reading pass over vl.dat on real files: every record
// once and in order across blocks, a damaged partial tail, a visitor that stops
// the pass, a start past record 1, and a file cut short while it is read.
#include "store/record_scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "store/file_lock.h"
#include "store/record_io.h"
#include "store_fixture.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

using testing::ReadFileBytes;
using testing::RecordBytes;
using testing::WriteDays;
using testing::WriteFileBytes;


class RecordScanTest : public testing::StoreTest {
 protected:
  // Days 1..records, "day <n>" in slot 1, so a record's word is its number.
  void WriteNumberedDays(int records) {
    std::vector<DayNumber> days;
    for (int day = 1; day <= records; ++day) days.push_back(static_cast<DayNumber>(day));
    WriteDays(DayFile(), days);
  }

  struct Visit {
    int recordNumber;
    DayNumber day;
    std::string bytes;
  };

  std::vector<Visit> ScanAll(int firstRecord = 1) {
    std::vector<Visit> visits;
    auto file = LockedFile::Open(Data().directory(), kDayFileName, LockKind::Shared, false);
    EXPECT_TRUE(file);
    if (!file) return visits;
    const int visited = ScanRecordsIn(
        file->file(), file->Size(),
        [&](int recordNumber, const DayRecord& record) {
          visits.push_back({recordNumber, record.Day(), RecordBytes(record)});
          return true;
        },
        firstRecord);
    EXPECT_EQ(visited, static_cast<int>(visits.size()));
    return visits;
  }
};

// 500 records span three blocks; a tail fragment counts only from half a record.
TEST_F(RecordScanTest, VisitsEveryRecordOnceInOrderAndPadsADamagedTail) {
  constexpr int kRecords = 2 * kScanBlockRecords + 20;
  const struct {
    std::size_t fragment;
    int visited;
  } cases[] = {{0, kRecords}, {100, kRecords}, {kRecordSize / 2 + 1, kRecords + 1}, {4000, kRecords + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("fragment of " + std::to_string(c.fragment) + " bytes");
    WriteNumberedDays(kRecords + 1);
    const std::string whole = ReadFileBytes(DayFile());
    WriteFileBytes(DayFile(), whole.substr(0, kRecords * kRecordSize + c.fragment));
    const auto visits = ScanAll();
    ASSERT_EQ(static_cast<int>(visits.size()), c.visited);
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_EQ(visits[i].recordNumber, i + 1);
      ASSERT_EQ(visits[i].bytes, whole.substr(i * kRecordSize, kRecordSize)) << "record " << i + 1;
    }
    if (c.visited > kRecords) {
      const std::string& tail = visits.back().bytes;
      EXPECT_EQ(visits.back().day, kRecords + 1);
      EXPECT_EQ(tail.substr(0, c.fragment), whole.substr(kRecords * kRecordSize, c.fragment));
      EXPECT_EQ(tail.substr(c.fragment), std::string(kRecordSize - c.fragment, ' '));
    }
  }
}

TEST_F(RecordScanTest, AVisitorStopsThePassAndAPassCanStartPastRecordOne) {
  WriteNumberedDays(300);
  std::vector<int> seen;
  const int visited = ScanDayRecords(Data(), [&](int recordNumber, const DayRecord&) {
    seen.push_back(recordNumber);
    return recordNumber < 250;
  });
  EXPECT_EQ(visited, 250);
  ASSERT_EQ(seen.size(), 250u);
  EXPECT_EQ(seen.back(), 250);
  const auto fromLater = ScanAll(241);
  ASSERT_EQ(fromLater.size(), 60u);
  EXPECT_EQ(fromLater.front().recordNumber, 241);
  EXPECT_EQ(fromLater.front().day, 241);
  EXPECT_TRUE(ScanAll(301).empty());
}

// Cut short (by something that ignores the lock) while the first block is being
// visited: the pass ends at the last whole record the file still holds, and
// never hands over bytes from past the new end as a record.
TEST_F(RecordScanTest, AFileCutShortMidReadEndsThePassAtItsLastWholeRecord) {
  WriteNumberedDays(3 * kScanBlockRecords);
  constexpr int kLeft = kScanBlockRecords + 60;
  std::vector<Visit> visits;
  const int visited = ScanDayRecords(Data(), [&](int recordNumber, const DayRecord& record) {
    if (recordNumber == 10) {
      EXPECT_EQ(::truncate(DayFile().c_str(), kLeft * kRecordSize + 2000), 0);
    }
    visits.push_back({recordNumber, record.Day(), {}});
    return true;
  });
  EXPECT_EQ(visited, kLeft);
  ASSERT_EQ(visits.size(), static_cast<std::size_t>(kLeft));
  for (const Visit& visit : visits) ASSERT_EQ(visit.day, visit.recordNumber);
}

TEST_F(RecordScanTest, AnAbsentFileHasNoRecordsAndIsNotCreated) {
  bool called = false;
  EXPECT_EQ(ScanDayRecords(Data(), [&](int, const DayRecord&) { return called = true; }), 0);
  EXPECT_FALSE(called);
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
}

}  // namespace
}  // namespace veltrano
