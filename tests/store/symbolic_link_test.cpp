// vl.dat as a symbolic link: followed when the link belongs to the user running
// the program (or to root); one that belongs to another user is refused with a
// file error (76) before anything is read, written or created through it, for in
// a shared directory anyone could point vl.dat at another user's file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/day_file.h"
#include "store/io_error.h"
#include "store/record_scan.h"
#include "store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::PathIn;

using testing::ErrorNumberOf;
using testing::ReadFileBytes;
using testing::WriteDays;

constexpr uid_t kNobody = 65534;

class SymbolicLinkTest : public testing::StoreTest {};

TEST_F(SymbolicLinkTest, ALinkOfTheUsersOwnIsFollowed) {
  WriteDays(PathIn("shared.dat"), {10});
  std::filesystem::create_symlink("shared.dat", DayFile());
  EXPECT_EQ(UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(1).Assign("through the link"); }), 2);
  EXPECT_EQ(std::filesystem::file_size(PathIn("shared.dat")), 2u * kRecordSize);
  EXPECT_TRUE(std::filesystem::is_symlink(DayFile()));
  DayRecord record;
  EXPECT_EQ(FindDayRecordInto(Data(), 20, record), 2);
}

// Each link on the way is looked at on its own: a chain of the user's own
// links is followed to the file, a link of another user's in it is not, and
// a loop ends in error 76.
TEST_F(SymbolicLinkTest, EveryLinkOfAChainIsHeldToTheOwnerRule) {
  std::filesystem::create_directories(PathIn("a/b"));
  WriteDays(PathIn("a/b/real.dat"), {10});
  std::filesystem::create_symlink("b/real.dat", PathIn("a/middle"));
  std::filesystem::create_symlink("a/middle", DayFile());
  EXPECT_EQ(UpdateDayRecord(Data(), 20, [](DayRecord&) {}), 2);
  EXPECT_EQ(std::filesystem::file_size(PathIn("a/b/real.dat")), 2u * kRecordSize);
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(PathIn("a/middle").c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(Data(), 30, [](DayRecord&) {}); }), 76);
    EXPECT_EQ(std::filesystem::file_size(PathIn("a/b/real.dat")), 2u * kRecordSize);
  }
  std::filesystem::remove(DayFile());
  std::filesystem::create_symlink("loop", DayFile());
  std::filesystem::create_symlink("vl.dat", PathIn("loop"));
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(Data(), 30, [](DayRecord&) {}); }), 76);
}

TEST_F(SymbolicLinkTest, ALinkOfAnotherUsersIsRefusedForEveryOperation) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
  WriteDays(PathIn("victim.dat"), {10});
  const std::string before = ReadFileBytes(PathIn("victim.dat"));
  std::filesystem::create_symlink("victim.dat", DayFile());
  ASSERT_EQ(::lchown(DayFile().c_str(), kNobody, kNobody), 0);
  DayRecord record;
  const struct {
    const char* what;
    std::function<void()> operation;
  } cases[] = {
      {"save", [] { UpdateDayRecord(Data(), 20, [](DayRecord&) {}); }},
      {"write", [] { WriteDayRecord(Data(), 2, testing::MakeRecord(20, "x")); }},
      {"find", [&] { FindDayRecordInto(Data(), 10, record); }},
      {"count", [] { CountDayRecords(Data()); }},
      {"scan", [] { ScanDayRecords(Data(), [](int, const DayRecord&) { return true; }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorNumberOf(c.operation), 76);
  }
  EXPECT_EQ(ReadFileBytes(PathIn("victim.dat")), before);
}

// Creating vl.dat never makes a file at the place a foreign link points to.
TEST_F(SymbolicLinkTest, ADanglingLinkOfAnotherUsersCreatesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
  std::filesystem::create_symlink("planted.dat", DayFile());
  ASSERT_EQ(::lchown(DayFile().c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(ErrorNumberOf([] { UpdateDayRecord(Data(), 20, [](DayRecord&) {}); }), 76);
  EXPECT_FALSE(std::filesystem::exists(PathIn("planted.dat")));
}

}  // namespace
}  // namespace veltrano
