// vl.dat replaced by something that is no file of records: a FIFO (whose open
// for reading would wait for a writer for ever) or a directory. Every
// operation refuses it with a file error, at once, and leaves it as it is.
// And a link that may be followed, swapped for another user's: only the link
// the owner rule allowed is followed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

#include "store/compaction.h"
#include "store/day_file.h"
#include "store/record_scan.h"
#include "store_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::ErrorNumberOf;

constexpr int kHung = -1;
constexpr uid_t kNobody = 65534;

// The error number `operation` ends with in a child process, or kHung when it
// has not ended within a few seconds (the child is then killed).
int ErrorNumberInChild(const std::function<void()>& operation) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(ErrorNumberOf(operation) & 0xff);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kHung;
}

class PlantedDayFileTest : public testing::StoreTest {};

TEST_F(PlantedDayFileTest, ADayFileThatIsNoRegularFileIsRefusedAtOnce) {
  DayRecord record;
  const struct {
    const char* what;
    std::function<void()> operation;
  } operations[] = {
      {"find", [&] { FindDayRecordInto(Data(), 10, record); }},
      {"count", [] { CountDayRecords(Data()); }},
      {"scan", [] { ScanDayRecords(Data(), [](int, const DayRecord&) { return true; }); }},
      {"save", [] { UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(1).Assign("x"); }); }},
      {"delete", [] { DeleteDayRecord(Data(), 1, 10); }},
  };
  const struct {
    const char* what;
    bool (*plant)(const std::string&);
    bool (*stillThere)(const std::string&);
  } planted[] = {
      {"a FIFO", [](const std::string& n) { return ::mkfifo(n.c_str(), 0666) == 0; },
       [](const std::string& n) { return std::filesystem::is_fifo(n); }},
      {"a directory", [](const std::string& n) { return std::filesystem::create_directory(n); },
       [](const std::string& n) { return std::filesystem::is_directory(n); }},
  };
  for (const auto& p : planted) {
    ASSERT_TRUE(p.plant(DayFile())) << p.what;
    for (const auto& o : operations) {
      SCOPED_TRACE(std::string(p.what) + ", " + o.what);
      const int error = ErrorNumberInChild(o.operation);
      EXPECT_NE(error, kHung);
      EXPECT_NE(error, 0) << "it was used as vl.dat";
      EXPECT_TRUE(p.stillThere(DayFile()));
    }
    std::filesystem::remove(DayFile());
  }
}

// vl.dat is a link that may be followed (root's, here the running user's); an
// attacker swaps it, over and over, for a link of their own to a place
// outside, while this process saves. What the owner rule allowed must be what
// is read and followed: no file is ever made or written outside.
TEST_F(PlantedDayFileTest, ASwapBetweenAFollowedLinkAndAForeignOneNeverReachesOutside) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that belongs to another user";
  const std::filesystem::path outside = directory_ / "outside";
  std::filesystem::create_directory(outside);
  const std::filesystem::path folder = directory_ / "data";
  std::filesystem::create_directory(folder);
  DataDirectory data(folder.string());
  testing::WriteDays(data.PathOf("real.dat"), {10});
  ASSERT_EQ(::symlink("real.dat", data.DayFilePath().c_str()), 0);
  const std::string planted = (outside / "planted").string();

  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const std::string dayFile = data.DayFilePath();
    const std::string foreign = data.PathOf("foreign");
    const std::string own = data.PathOf("own");
    for (;;) {
      std::ignore = ::symlink(planted.c_str(), foreign.c_str());
      std::ignore = ::lchown(foreign.c_str(), kNobody, kNobody);
      ::rename(foreign.c_str(), dayFile.c_str());
      std::ignore = ::symlink("real.dat", own.c_str());
      ::rename(own.c_str(), dayFile.c_str());
    }
  }
  int saved = 0;
  for (int round = 0; round < 4000; ++round) {
    try {
      UpdateDayRecord(data, static_cast<DayNumber>(20 + round % 50), [](DayRecord& r) { r.At(1).Assign("x"); });
      ++saved;
    } catch (const IoError&) {
    }
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  EXPECT_FALSE(std::filesystem::exists(planted)) << "a file was made outside through a foreign link";
  EXPECT_GT(saved, 0);
}

}  // namespace
}  // namespace veltrano
