// The deleted-days file: its byte layout, what a deletion keeps there (the day,
// and word-0 records that hold text), the last hundred, the most recent of a
// day and taking it out, places left torn, a retried deletion kept once, and
// names planted at vl.del (links, hard links, FIFOs) that are refused.
#include "store/deleted_days.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "store/compaction.h"
#include "tests/store/store_fixture.h"
#include "tests/support/file_status.h"

namespace veltrano::testing {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

// vl.del in the test's data directory.
std::string Del() { return PathIn(kDeletedDaysFileName); }

using DeletedDaysTest = StoreTest;

// Keeps the order of the entries, so a comparison with its result checks the order of the list as
// well as which days are in it.
std::vector<DayNumber> DaysOf(const std::vector<DeletedDay>& entries) {
  std::vector<DayNumber> days;
  for (const DeletedDay& entry : entries) days.push_back(entry.Day());
  return days;
}

// Overwrites `size` bytes from `at` on and never lengthens the string, so the caller must have
// made room. The value 1 in 4 bytes becomes 01 00 00 00, whatever the byte order of the machine
// running the test.
void PutLittleEndian(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The entry as the format's description builds it, independently of the store.
std::string DocumentedEntry(std::uint32_t sequence, std::int64_t when, int kind, const DayRecord& record) {
  // Zero-filled, so header bytes that nothing below sets, such as 17 to 19 after the kind, are
  // expected to be zero in the file too.
  std::string entry(kDeletedEntryHeaderSize, '\0');
  entry.replace(0, 4, "VLD1");
  PutLittleEndian(entry, 4, sequence, 4);
  PutLittleEndian(entry, 8, static_cast<std::uint64_t>(when), 8);
  entry[16] = static_cast<char>(kind);
  entry += RecordBytes(record);
  // 32-bit FNV-1a: xor a byte in, then multiply, with the unsigned product wrapping at 2^32. The
  // cast to unsigned char matters: a negative char would be sign-extended and change the upper
  // bits of the hash as well.
  std::uint32_t hash = 2166136261u;
  // The sum starts after the four letters of the mark and leaves out bytes 20 to 23, where the
  // hash itself is stored. It does cover the sequence, time, kind and the whole record.
  for (std::size_t i = 4; i < entry.size(); ++i) {
    if (i >= 20 && i < 24) continue;
    hash = (hash ^ static_cast<unsigned char>(entry[i])) * 16777619u;
  }
  PutLittleEndian(entry, 20, hash, 4);
  return entry;
}

TEST_F(DeletedDaysTest, ADeletionKeepsTheRecordVerbatimInTheDocumentedLayout) {
  // A control byte in the text shows that nothing is cleaned up on the way. The blank after \x03
  // ends the escape; without it the A of ANNA would be read as a further hex digit.
  DayRecord record = MakeRecord(5473, "LUNCH WITH \x03 ANNA");
  record.At(65).Assign("LAST LINE");
  WriteFileBytes(DayFile(), RecordBytes(MakeRecord(61, "stays")) + RecordBytes(record));
  // The deletion takes its time from the clock, so the test can only bracket it between two
  // readings. The time found is then put into the expected entry, which lets every byte of the
  // file be compared.
  const std::int64_t before = std::time(nullptr);
  ASSERT_TRUE(DeleteDayRecord(Data(), 2, 5473).deleted);
  const std::int64_t after = std::time(nullptr);

  const std::vector<DeletedDay> kept = ListDeletedDays(Data());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_GE(kept[0].deletedAt, before);
  EXPECT_LE(kept[0].deletedAt, after);
  EXPECT_EQ(ReadFileBytes(Del()), DocumentedEntry(1, kept[0].deletedAt, 1, record));
  EXPECT_EQ(kept[0].kind, DeletionKind::DeletedDay);
  EXPECT_EQ(RecordBytes(kept[0].record), RecordBytes(record));
}

TEST_F(DeletedDaysTest, WordZeroRecordsWithTextGoThereTooAndBlankOnesDoNot) {
  const DayRecord damaged = MakeRecord(0, "SHOWN AS 12-31-1979");
  // Five records: word 0 with text, day 61, word 0 with blanks, all NULs, day 62. Deleting the
  // fifth must leave day 61 alone in vl.dat, and of the three word-0 records just the one with
  // text may reach vl.del.
  WriteFileBytes(DayFile(), RecordBytes(damaged) + RecordBytes(MakeRecord(61, "a")) +
                            RecordBytes(DayRecord::Blank()) + std::string(kRecordSize, '\0') +
                            RecordBytes(MakeRecord(62, "b")));
  ASSERT_TRUE(DeleteDayRecord(Data(), 5, 62).deleted);
  EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{61}));

  const std::vector<DeletedDay> kept = ListDeletedDays(Data());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].kind, DeletionKind::EmptiedRecord);
  EXPECT_EQ(RecordBytes(kept[0].record), RecordBytes(damaged));
  EXPECT_EQ(kept[1].kind, DeletionKind::DeletedDay);  // the user's day is the newest
  EXPECT_EQ(kept[1].Day(), 62);

  // A listed 12-31-1979 that the user deletes is an emptied record too.
  WriteFileBytes(DayFile(), RecordBytes(MakeRecord(0, "ANOTHER")) + RecordBytes(MakeRecord(61, "a")));
  // Here the word-0 record is itself the one asked for, yet its kind follows from its day word and
  // not from the user having chosen it. The entries from the first half are still in vl.del, so
  // the new one is looked for at the back.
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 0).deleted);
  EXPECT_EQ(ListDeletedDays(Data()).back().kind, DeletionKind::EmptiedRecord);
  EXPECT_EQ(SlotText(ListDeletedDays(Data()).back().record, 1), "ANOTHER");
}

// vl.dat is written anew with a single day each round, so the day to delete is record 1 every
// time. Of 105 deletions the first five give way, leaving days 6 to 105. The file must stay at 100
// entries, so places are reused and the list has to be ordered by sequence rather than by place.
TEST_F(DeletedDaysTest, TheLastHundredAreKeptTheOldestGivingWayFirst) {
  for (int day = 1; day <= 105; ++day) {
    WriteDays(DayFile(), {static_cast<DayNumber>(day)});
    ASSERT_TRUE(DeleteDayRecord(Data(), 1, static_cast<DayNumber>(day)).deleted);
  }
  const std::vector<DeletedDay> kept = ListDeletedDays(Data());
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.front().Day(), 6);
  EXPECT_EQ(kept.back().Day(), 105);
  for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1].sequence, kept[i].sequence);
  EXPECT_EQ(std::filesystem::file_size(Del()), 100u * kDeletedEntrySize);
}

// Two deletions of day 7 with different text. The first leaves day 8 as record 1, so the day 7
// appended afterwards is record 2. `latest` is used again after its entry is gone: the second
// removal must answer false and leave the older FIRST entry alone.
TEST_F(DeletedDaysTest, TheLatestOfADayIsFoundAndTakenOutOnce) {
  WriteFileBytes(DayFile(), RecordBytes(MakeRecord(7, "FIRST")) + RecordBytes(MakeRecord(8, "x")));
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 7).deleted);
  WriteFileBytes(DayFile(), ReadFileBytes(DayFile()) + RecordBytes(MakeRecord(7, "SECOND")));
  ASSERT_TRUE(DeleteDayRecord(Data(), 2, 7).deleted);

  EXPECT_FALSE(LatestDeletionOf(Data(), 9).has_value());
  const std::optional<DeletedDay> latest = LatestDeletionOf(Data(), 7);
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(SlotText(latest->record, 1), "SECOND");
  EXPECT_TRUE(RemoveDeletedDay(Data(), *latest));
  EXPECT_FALSE(RemoveDeletedDay(Data(), *latest)) << "taken out twice";
  EXPECT_EQ(SlotText(LatestDeletionOf(Data(), 7)->record, 1), "FIRST");

  // The place it left is the next deletion's: the file does not grow.
  const auto size = std::filesystem::file_size(Del());
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 8).deleted);
  EXPECT_EQ(std::filesystem::file_size(Del()), size);
  EXPECT_EQ(DaysOf(ListDeletedDays(Data())), (std::vector<DayNumber>{7, 8}));
  // A directory with no vl.del at all: the removal answers false instead of failing.
  std::filesystem::create_directory(PathIn("elsewhere"));
  EXPECT_FALSE(RemoveDeletedDay(DataDirectory(PathIn("elsewhere")), *latest));
}

// A day brought back leaves nothing of itself in vl.del: its whole place is
// zeros, not only the header that makes it free.
TEST_F(DeletedDaysTest, AnEntryTakenOutIsZeroedWhole) {
  WriteFileBytes(DayFile(), RecordBytes(MakeRecord(7, "SECRET LUNCH")) + RecordBytes(MakeRecord(8, "KEPT")));
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 7).deleted);
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 8).deleted);
  ASSERT_TRUE(RemoveDeletedDay(Data(), *LatestDeletionOf(Data(), 7)));
  const std::string bytes = ReadFileBytes(Del());
  ASSERT_EQ(bytes.size(), 2u * kDeletedEntrySize);
  EXPECT_EQ(bytes.substr(0, kDeletedEntrySize), std::string(kDeletedEntrySize, '\0'));
  EXPECT_EQ(bytes.find("SECRET LUNCH"), std::string::npos);
  EXPECT_NE(bytes.find("KEPT"), std::string::npos);
}

// Each deletion moves the following days up, so record 1 is the next day each time. Of the three
// entries one is then damaged and one shortened; days 4 and 5 must take those two places, which is
// why the file ends at three entries again.
TEST_F(DeletedDaysTest, ATornPlaceIsFreeAndEveryOtherEntryStays) {
  WriteDays(DayFile(), {1, 2, 3});
  for (DayNumber day : {1, 2, 3}) ASSERT_TRUE(DeleteDayRecord(Data(), 1, day).deleted);
  std::string bytes = ReadFileBytes(Del());
  // One flipped bit 500 bytes into the second entry, well inside what the hash covers, so the
  // stored hash no longer fits and the entry must not be listed.
  bytes[kDeletedEntrySize + 500] ^= 0x20;  // a write of entry 2 cut short
  WriteFileBytes(Del(), bytes.substr(0, bytes.size() - 10));  // and entry 3 cut off
  EXPECT_EQ(DaysOf(ListDeletedDays(Data())), (std::vector<DayNumber>{1}));

  WriteDays(DayFile(), {4, 5});
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 4).deleted);
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 5).deleted);
  EXPECT_EQ(DaysOf(ListDeletedDays(Data())), (std::vector<DayNumber>{1, 4, 5}));
  EXPECT_EQ(std::filesystem::file_size(Del()), 3u * kDeletedEntrySize);
}

// Calls KeepDroppedRecords directly so that the times can be fixed. Keeping day 40 again at 1002
// must not add a third entry: the one it has takes the new time and moves behind day 41, giving
// 41, 40.
TEST_F(DeletedDaysTest, AnIdenticalRecordIsKeptOnceAndRenewed) {
  const DayRecord record = MakeRecord(40, "SAME");
  KeepDroppedRecords(Data(), {{DeletionKind::DeletedDay, record}}, 1000, {0600, ::geteuid(), ::getegid()});
  KeepDroppedRecords(Data(), {{DeletionKind::DeletedDay, MakeRecord(41, "OTHER")}}, 1001, {0600, ::geteuid(), ::getegid()});
  KeepDroppedRecords(Data(), {{DeletionKind::DeletedDay, record}}, 1002, {0600, ::geteuid(), ::getegid()});
  const std::vector<DeletedDay> kept = ListDeletedDays(Data());
  EXPECT_EQ(DaysOf(kept), (std::vector<DayNumber>{41, 40}));
  EXPECT_EQ(kept.back().deletedAt, 1002);
}

// Looking into a directory without vl.del gives empty answers and must not create the file as a
// side effect.
TEST_F(DeletedDaysTest, ANewFileSharesLikeTheDayFileAndAMissingOneIsNotCreated) {
  EXPECT_TRUE(ListDeletedDays(Data()).empty());
  EXPECT_FALSE(LatestDeletionOf(Data(), 1).has_value());
  EXPECT_FALSE(std::filesystem::exists(Del()));

  WriteDays(DayFile(), {1, 2});
  ASSERT_EQ(::chmod(DayFile().c_str(), 0660), 0);
  // Under this umask a file created with mode 0660 would come out as 0600, so the expected 0660 is
  // reached only if the mode is set apart from the creation.
  const mode_t umaskWas = ::umask(077);
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 1).deleted);
  ::umask(umaskWas);
  EXPECT_EQ(StatPath(Del())->st_mode & 07777, 0660u);

  // A second data directory has deleted days of its own: day 3 shows up there and not in the
  // first, which still lists just day 1.
  std::filesystem::create_directory(PathIn("data"));
  DataDirectory other(PathIn("data"));
  WriteDays(other.DayFilePath(), {3});
  ASSERT_TRUE(DeleteDayRecord(other, 1, 3).deleted);
  EXPECT_EQ(DaysOf(ListDeletedDays(other)), (std::vector<DayNumber>{3}));
  EXPECT_EQ(DaysOf(ListDeletedDays(Data())), (std::vector<DayNumber>{1}));
}

// Another user of the directory puts something else at vl.del: the deletion
// is refused (76), nothing outside is written, and vl.dat keeps the day.
TEST_F(DeletedDaysTest, ANamePlantedAtTheFileIsRefusedAndNothingElseIsWritten) {
  WriteFileBytes(PathIn("canary"), "not to be touched");
  // Taken before the first plant as the state to compare with. The hard link case itself changes
  // the link count and the change time, so only the mode and the modification time are compared
  // later.
  const auto canary = *StatPath(PathIn("canary"));
  struct Plant {
    const char* what;
    std::function<void()> plant;
  };
  const Plant plants[] = {
      {"a link to another file", [] { ASSERT_EQ(::symlink("canary", Del().c_str()), 0); }},
      {"a link to nowhere", [] { ASSERT_EQ(::symlink("nowhere", Del().c_str()), 0); }},
      {"a hard link", [] { ASSERT_EQ(::link(PathIn("canary").c_str(), Del().c_str()), 0); }},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo(Del().c_str(), 0600), 0); }},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.what);
    // Removes the name and not what it points to, so the canary outlives both the symbolic link
    // and the hard link of earlier rounds.
    std::filesystem::remove(Del());
    p.plant();
    WriteDays(DayFile(), {1, 2});
    EXPECT_EQ(ErrorNumberOf([] { DeleteDayRecord(Data(), 1, 1); }), 76);
    EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{1, 2}));
    // Listing is refused as well, not only deleting. For the FIFO this also shows that the call
    // returns, since a plain blocking open for reading would wait for a writer.
    EXPECT_EQ(ErrorNumberOf([] { ListDeletedDays(Data()); }), 76);
    // Creating a file through a dangling link would make its target, so this name appearing would
    // mean the link had been followed.
    EXPECT_FALSE(std::filesystem::exists(PathIn("nowhere")));
    EXPECT_EQ(ReadFileBytes(PathIn("canary")), "not to be touched");
    const auto now = *StatPath(PathIn("canary"));
    EXPECT_EQ(now.st_mode, canary.st_mode);
    EXPECT_EQ(now.st_mtim.tv_nsec, canary.st_mtim.tv_nsec);
  }
}

// What a deletion keeps is vl.dat's text: nobody who may not read vl.dat may
// read it in vl.del. This user's vl.del loses the bits that let in more;
// another user's (its owner reads it and sets its bits at will) is used only
// when that user may read vl.dat anyway, else the deletion is refused (76) and
// vl.dat keeps the day.
TEST_F(DeletedDaysTest, WhatIsKeptIsNeverMoreReadableThanTheDayFile) {
  // First this user's own vl.del, open to everyone at 0666 while vl.dat is 0600: the deletion goes
  // through and the mode is cut to 0600.
  WriteDays(DayFile(), {1, 2, 3});
  ASSERT_EQ(::chmod(DayFile().c_str(), 0600), 0);
  WriteFileBytes(Del(), "");
  ASSERT_EQ(::chmod(Del().c_str(), 0666), 0);
  ASSERT_TRUE(DeleteDayRecord(Data(), 1, 1).deleted);
  EXPECT_EQ(StatPath(Del())->st_mode & 07777, 0600u);
  EXPECT_EQ(DaysOf(ListDeletedDays(Data())), (std::vector<DayNumber>{1}));
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give vl.del to another user";

  constexpr uid_t kNobody = 65534;  // whose group is 65534 too
  // vl.del belongs to kNobody with group 0 in each row. In the third, 0644 lets group 0 and
  // everyone else read it, while vl.dat at 0640 admits only root and group 65534, so the deletion
  // is refused. In the second, the same vl.dat with vl.del at 0600 adds no reader, because kNobody
  // can already read vl.dat through its group.
  const struct {
    const char* what;
    gid_t dayFileGroup;
    mode_t dayFileMode;
    mode_t deletedMode;
    bool kept;
  } cases[] = {
      {"vl.dat is root's alone", 0, 0600, 0600, false},
      {"vl.dat is readable by the owner's group", kNobody, 0640, 0600, true},
      {"vl.del lets in a group vl.dat does not", kNobody, 0640, 0644, false},
      {"vl.dat is readable by all", 0, 0644, 0644, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDays(DayFile(), {4, 5});
    ASSERT_EQ(::chown(DayFile().c_str(), 0, c.dayFileGroup), 0);
    ASSERT_EQ(::chmod(DayFile().c_str(), c.dayFileMode), 0);
    // A fresh, empty vl.del for each row, so that an entry kept in one row is not counted in the
    // next.
    std::filesystem::remove(Del());
    WriteFileBytes(Del(), "");
    ASSERT_EQ(::chown(Del().c_str(), kNobody, 0), 0);
    ASSERT_EQ(::chmod(Del().c_str(), c.deletedMode), 0);
    if (c.kept) {
      EXPECT_TRUE(DeleteDayRecord(Data(), 1, 4).deleted);
      EXPECT_EQ(DaysOf(ListDeletedDays(Data())), (std::vector<DayNumber>{4}));
    } else {
      EXPECT_EQ(ErrorNumberOf([] { DeleteDayRecord(Data(), 1, 4); }), 76);
      EXPECT_EQ(DaysInFile(Data()), (std::vector<DayNumber>{4, 5}));
      // The refusal has to come before anything is written: not even part of an entry may be left
      // in a file its owner can read.
      EXPECT_EQ(std::filesystem::file_size(Del()), 0u);
    }
    EXPECT_EQ(StatPath(Del())->st_mode & 07777, c.deletedMode) << "another user's file keeps its bits";
  }
}

}  // namespace
}  // namespace veltrano::testing
