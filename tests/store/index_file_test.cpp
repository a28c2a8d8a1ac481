// Tests of vl.idx, the day index kept on disk: after every kind of writer, a
// copy that starts afresh and trusts vl.idx answers exactly as a full pass of
// vl.dat does (and reads far less); a writer killed at random moments never
// leaves a vl.idx that a reader trusts wrongly; changes made to vl.dat behind
// the store's back (in place, by an append, by a rename, with the times put
// back by touch -d) are noticed and vl.idx is made again; and a planted vl.idx
// (a link, a FIFO, another user's file, a hard link, damage that keeps the
// size) never makes a write land in the wrong record.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/compaction.h"
#include "store/day_batch.h"
#include "store/day_file.h"
#include "store/file_memory.h"
#include "store/index_file.h"
#include "store/record_io.h"
#include "store_fixture.h"
#include "tests/support/index_answers.h"
#include "tests/support/killed_child.h"
#include "tests/support/found_record.h"

namespace veltrano {
namespace {

using testing::BytesReadBy;
using testing::Data;
using testing::DayFile;
using testing::MakeRecord;
using testing::PathIn;
using testing::ReadFileBytes;
using testing::RecordBytes;
using testing::WriteDays;
using testing::WriteFileBytes;
using testing::FullPass;
using testing::ThroughStore;
using testing::AnswersOf;
using testing::BytesReadAtStart;

// Waits until the file system's clock has moved past `file`'s change time,
// so that a change made next is one a stamp can tell apart.
void WaitForClockPast(const std::string& file) {
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const std::string probe = file + ".clock";
  for (int i = 0; i < 10'000; ++i) {
    WriteFileBytes(probe, "x");
    struct stat now {};
    ASSERT_EQ(::stat(probe.c_str(), &now), 0);
    if (now.st_ctim.tv_sec > info.st_ctim.tv_sec ||
        (now.st_ctim.tv_sec == info.st_ctim.tv_sec && now.st_ctim.tv_nsec > info.st_ctim.tv_nsec)) {
      std::filesystem::remove(probe);
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  FAIL() << "the clock did not move";
}

DayChange PutInFront(SlotIndex slot, const std::string& text) {
  return [slot, text](DayRecord& record) {
    const std::string old = testing::SlotText(record, slot);
    record.At(slot).Assign(old.empty() ? text : text + "|" + old);
  };
}

class IndexFileTest : public testing::StoreTest {
 protected:
  std::string Path() const { return directory_.string(); }
  std::set<int> Asked() const { return {1, 2, 3, 5, 7, 50, 99, 120, 300, 301, 4000}; }
  void ExpectAnswersOfAFullPass(const std::string& why) {
    SCOPED_TRACE(why);
    EXPECT_EQ(ThroughStore(Path(), Asked()), FullPass(ReadFileBytes(DayFile()), Asked()));
  }
  // A file of 300 days (1..300), the texts written by the store, and vl.idx made.
  void MakeBook() {
    std::vector<DayNumber> days;
    for (DayNumber d = 1; d <= 300; ++d) days.push_back(d);
    WriteDays(DayFile(), days);
    DayRecord record;
    DataDirectory first(Path());
    ASSERT_EQ(FindDayRecordInto(first, 1, record), 1);
    ASSERT_TRUE(std::filesystem::exists(PathIn(kIndexFileName)));
  }
};

// Each writer, then copies that start afresh: they answer as a full pass does,
// and read vl.idx and the records asked for, not the file.
TEST_F(IndexFileTest, AfterEveryWriterAFreshCopyTrustsTheIndexAndAnswersAsAFullPass) {
  struct Writer {
    const char* name;
    std::function<void(DataDirectory&)> write;
  };
  DayNumber deleted = 10;  // the next day a deletion takes
  const std::vector<Writer> writers = {
      {"a save in place", [](DataDirectory& d) { UpdateDayRecord(d, 50, [](DayRecord& r) { r.At(3).Assign("DENTIST"); }); }},
      {"a save that appends", [](DataDirectory& d) { UpdateDayRecord(d, 4000, [](DayRecord& r) { r.At(9).Assign("NEW DAY"); }); }},
      {"a save that blanks a day", [](DataDirectory& d) { UpdateDayRecord(d, 7, [](DayRecord& r) { r = DayRecord::Blank(); }); }},
      {"a batch of changes and new days",
       [](DataDirectory& d) {
         DayChanges changes;
         for (DayNumber day : {2, 120, 301, 302, 120}) changes.Add(day, PutInFront(4, "BATCH"));
         UpdateDayRecords(d, changes);
       }},
      {"a batch that changes nothing", [](DataDirectory& d) {
         DayChanges changes;
         changes.Add(5, [](DayRecord&) {});
         UpdateDayRecords(d, changes);
       }},
      {"a deletion", [&](DataDirectory& d) { ASSERT_TRUE(DeleteDayRecord(d, 0, deleted++).deleted); }},
      {"a deletion by a stale list", [&](DataDirectory& d) { ASSERT_TRUE(DeleteDayRecord(d, 1, deleted++).deleted); }},
  };
  MakeBook();
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    {
      DataDirectory data(Path());
      writer.write(data);
      ExpectAnswersOfAFullPass("the writer's own copy's index aside");
    }
    EXPECT_LT(BytesReadAtStart(Path()), 40u * 1024) << "a start read more than vl.idx";
    // A copy that wrote before keeps writing in a row: vl.idx follows.
    DataDirectory data(Path());
    writer.write(data);
    UpdateDayRecord(data, 300, [](DayRecord& r) { r.At(1).Assign("AGAIN"); });
    ExpectAnswersOfAFullPass("after a second write of the same copy");
  }
}

// Whatever moment a writer is killed at, the next copy's answers are a full
// pass's: vl.idx either describes the file or is not trusted.
TEST_F(IndexFileTest, AWriterKilledAtRandomMomentsNeverLeavesAnIndexTrustedWrongly) {
  MakeBook();
  std::mt19937 random(33);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto delay = std::chrono::microseconds(random() % 3000);
    testing::RunKilledAfter(delay, [&] {
      DataDirectory data(Path());
      for (int i = 0;; ++i) {
        const auto day = static_cast<DayNumber>(1 + (round * 37 + i * 11) % 320);
        if (i % 3 == 2) {
          DayChanges changes;
          for (int k = 0; k < 20; ++k) changes.Add(static_cast<DayNumber>(day + k * 13), PutInFront(2, "B" + std::to_string(i)));
          UpdateDayRecords(data, changes);
        } else {
          UpdateDayRecord(data, day, [&](DayRecord& r) { r.At(1 + i % 60).Assign("S" + std::to_string(i)); });
        }
      }
    });
    ExpectAnswersOfAFullPass("after the kill");
  }
}

// A copy that runs on while another one writes takes the other's saves from
// the entries they add to vl.idx: its answers stay a full pass's, and it
// reads the new entries and the record it shows, not vl.idx again, nor every
// text for a search.
TEST_F(IndexFileTest, AnotherCopysWritesAreFollowedFromTheirEntries) {
  std::vector<DayNumber> days;
  for (DayNumber d = 1; d <= 3000; ++d) days.push_back(d);
  WriteDays(DayFile(), days);
  DataDirectory running(Path());
  (void)AnswersOf(running, Asked());  // the pass, vl.idx made, every text kept
  const std::uint64_t indexSize = std::filesystem::file_size(PathIn(kIndexFileName));
  struct Write {
    const char* name;
    DayNumber shown;
    std::function<void(DataDirectory&)> write;
  };
  const std::vector<Write> writes = {
      {"a save in place", 120, [](DataDirectory& d) { UpdateDayRecord(d, 120, [](DayRecord& r) { r.At(8).Assign("OTHER COPY"); }); }},
      {"a save of a new day", 4000, [](DataDirectory& d) { UpdateDayRecord(d, 4000, [](DayRecord& r) { r.At(1).Assign("NEW"); }); }},
      {"a batch", 50,
       [](DataDirectory& d) {
         DayChanges changes;
         for (DayNumber day : {50, 7, 4001, 4002}) changes.Add(day, PutInFront(3, "BATCH"));
         UpdateDayRecords(d, changes);
       }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.name);
    {
      DataDirectory other(Path());
      write.write(other);
    }
    DayRecord record;
    const auto lookup = BytesReadBy([&] { FindDayRecordInto(running, write.shown, record); });
    ASSERT_TRUE(lookup.has_value());
    EXPECT_LT(*lookup, indexSize / 4) << "vl.idx read again";
    EXPECT_EQ(BytesReadBy([&] { VisitKeptTexts(running, [](const KeptDays&) {}); }).value_or(0), 0u)
        << "the texts read again";
    EXPECT_EQ(AnswersOf(running, Asked()), FullPass(ReadFileBytes(DayFile()), Asked()));
  }
}

// vl.dat changed by something else than the store: the next copy notices,
// answers from the file, and writes vl.idx again for the copies after it.
TEST_F(IndexFileTest, ChangesBehindTheIndexBackAreNoticedAndTheIndexIsMadeAgain) {
  struct Change {
    const char* name;
    std::function<void()> make;
  };
  const auto inPlace = [] {
    const int fd = ::open(DayFile().c_str(), O_WRONLY);
    const DayRecord record = MakeRecord(7000, "PLANTED IN PLACE");
    ASSERT_EQ(::pwrite(fd, &record, kRecordSize, RecordOffset(120)), kRecordSize);
    ::close(fd);
  };
  const std::vector<Change> changes = {
      {"a record rewritten in place with another day", inPlace},
      {"a record appended",
       [] {
         std::string bytes = ReadFileBytes(DayFile()) + RecordBytes(MakeRecord(4000, "APPENDED"));
         WriteFileBytes(DayFile(), bytes);
       }},
      {"another file renamed over vl.dat",
       [] {
         WriteDays(PathIn("other"), {5, 4000, 7, 99});
         std::filesystem::rename(PathIn("other"), DayFile());
       }},
      {"in place, with the times put back by touch -d",
       [&] {
         inPlace();
         ASSERT_EQ(std::system(("touch -d '2001-02-03 04:05:06' " + DayFile()).c_str()), 0);
       }},
      {"cut short by a record", [] {
         std::filesystem::resize_file(DayFile(), std::filesystem::file_size(DayFile()) - kRecordSize);
       }},
      // As a writer killed inside an append leaves it.
      {"cut inside its last record, more than half of it left", [] {
         std::filesystem::resize_file(DayFile(), std::filesystem::file_size(DayFile()) - kRecordSize / 3);
       }},
      {"cut inside its last record, less than half of it left", [] {
         std::filesystem::resize_file(DayFile(), std::filesystem::file_size(DayFile()) - 2 * kRecordSize / 3);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    MakeBook();
    ExpectAnswersOfAFullPass("before");
    WaitForClockPast(PathIn(kIndexFileName));
    change.make();
    ExpectAnswersOfAFullPass("after the change");
    EXPECT_LT(BytesReadAtStart(Path()), 40u * 1024) << "vl.idx was not made again";
    ExpectAnswersOfAFullPass("from the new vl.idx");
    // A write through the store after it lands where a full pass says.
    DataDirectory data(Path());
    UpdateDayRecord(data, 7000, [](DayRecord& r) { r.At(2).Assign("SAVED"); });
    UpdateDayRecord(data, 120, [](DayRecord& r) { r.At(2).Assign("SAVED"); });
    ExpectAnswersOfAFullPass("after saves");
  }
}

// A vl.idx that lies (day 2 absent, day 9000 at record 2) but carries the
// true stamp of vl.dat, planted in every way another user could: no save of
// day 2 is appended a second time, none of day 9000 overwrites record 2.
TEST_F(IndexFileTest, APlantedIndexNeverMakesAWrongWrite) {
  const auto lie = [&](const std::string& where) {
    auto file = LockedFile::Open(Data().directory(), kDayFileName, LockKind::Shared, false);
    const FileState now = StateOf(file->file());
    std::vector<DayNumber> days = {1, 9000, 3};
    const auto view = WriteIndexFile(Data().directory(), {now.mode, now.owner, now.group}, days, nullptr, now,
                                     1, false);
    ASSERT_TRUE(view.has_value());
    if (where != kIndexFileName) std::filesystem::rename(PathIn(kIndexFileName), PathIn(where));
  };
  struct Plant {
    const char* name;
    std::function<void()> make;
    bool needsRoot;
  };
  const std::vector<Plant> plants = {
      {"a symbolic link to a lying index", [&] { lie("elsewhere"); std::filesystem::create_symlink("elsewhere", PathIn(kIndexFileName)); }, false},
      {"a hard link of a lying index", [&] { lie("elsewhere"); std::filesystem::create_hard_link(PathIn("elsewhere"), PathIn(kIndexFileName)); }, false},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo(PathIn(kIndexFileName).c_str(), 0666), 0); }, false},
      {"a lying index of a user who may not write vl.dat",
       [&] {
         lie(kIndexFileName);
         ASSERT_EQ(::chown(PathIn(kIndexFileName).c_str(), 65534, 65534), 0);
       },
       true},
      {"garbage of a matching size",
       [&] {
         DataDirectory honest(Path());
         DayRecord record;
         FindDayRecordInto(honest, 1, record);
         std::string bytes = ReadFileBytes(PathIn(kIndexFileName));
         for (std::size_t i = 48; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
         WriteFileBytes(PathIn(kIndexFileName), bytes);
       },
       false},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.name);
    if (plant.needsRoot && ::geteuid() != 0) {
      std::printf("skipped \"%s\": needs root to give a file to another user\n", plant.name);
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) std::filesystem::remove(entry.path());
    WriteDays(DayFile(), {1, 2, 3});
    plant.make();
    DataDirectory data(Path());
    EXPECT_EQ(UpdateDayRecord(data, 2, [](DayRecord& r) { r.At(5).Assign("TWO"); }), 2);
    EXPECT_EQ(UpdateDayRecord(data, 9000, [](DayRecord& r) { r.At(5).Assign("NINE"); }), 4);
    EXPECT_EQ(testing::DaysInFile(data), (std::vector<DayNumber>{1, 2, 3, 9000}));
    DataDirectory fresh(Path());
    DayRecord record;
    EXPECT_EQ(FindDayRecordInto(fresh, 2, record), 2);
    EXPECT_EQ(testing::SlotText(record, 5), "TWO");
  }
}

// A lying index of this user's own, trusted by design, still cannot send a
// write to another day's record: the writer reads the day word first.
TEST_F(IndexFileTest, AnOwnIndexThatNamesTheWrongRecordIsCaughtByTheDayWord) {
  WriteDays(DayFile(), {1, 2, 3});
  {
    auto file = LockedFile::Open(Data().directory(), kDayFileName, LockKind::Shared, false);
    const FileState now = StateOf(file->file());
    ASSERT_TRUE(WriteIndexFile(Data().directory(), {now.mode, now.owner, now.group}, {1, 3, 2}, nullptr, now, 1, false));
  }
  DataDirectory data(Path());
  EXPECT_EQ(UpdateDayRecord(data, 2, [](DayRecord& r) { r.At(5).Assign("TWO"); }), 2);
  EXPECT_EQ(UpdateDayRecord(data, 3, [](DayRecord& r) { r.At(5).Assign("THREE"); }), 3);
  EXPECT_EQ(testing::DaysInFile(data), (std::vector<DayNumber>{1, 2, 3}));
}

}  // namespace
}  // namespace veltrano
