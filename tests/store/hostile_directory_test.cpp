// Deleting days in a directory that other users share and may attack: another
// process swapping vl.dat between a link and the file while deletions run
// never gets a file outside the directory written, replaced or created; a
// deletion's temporary file is its own (a crashed deletion's leftover, of this
// user or another, blocks nothing, and this user's are cleared); two users in
// one sticky directory delete after each other's crash.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "store/compaction.h"
#include "store/deleted_days.h"
#include "tests/store/store_fixture.h"
#include "tests/support/file_status.h"

namespace veltrano::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::set<std::string> NamesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> TemporaryFilesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const std::string& name : NamesIn(directory)) {
    if (name.starts_with("vl.tmp")) names.insert(name);
  }
  return names;
}

// A file outside the data directory that no deletion may touch: its bytes,
// mode, inode and times as they were, and nothing new beside it.
class Canary {
 public:
  explicit Canary(const fs::path& directory) : directory_(directory), file_(directory / "secret") {
    fs::create_directory(directory_);
    WriteFileBytes(file_, "a file of someone else's, no day file");
    ::chmod(file_.c_str(), 0600);
    before_ = *StatPath(file_.string());
    names_ = NamesIn(directory_);
  }

  const fs::path& file() const { return file_; }

  ::testing::AssertionResult Untouched() const {
    const auto now = StatPath(file_.string());
    if (!now) return ::testing::AssertionFailure() << "the canary is gone";
    if (ReadFileBytes(file_) != "a file of someone else's, no day file") {
      return ::testing::AssertionFailure() << "the canary's bytes changed";
    }
    if (now->st_ino != before_.st_ino || now->st_mode != before_.st_mode ||
        now->st_mtim.tv_sec != before_.st_mtim.tv_sec || now->st_mtim.tv_nsec != before_.st_mtim.tv_nsec) {
      return ::testing::AssertionFailure() << "the canary was replaced, changed or its mode set";
    }
    if (NamesIn(directory_) != names_) return ::testing::AssertionFailure() << "a file was made beside the canary";
    return ::testing::AssertionSuccess();
  }

 private:
  fs::path directory_;
  fs::path file_;
  struct stat before_ {};
  std::set<std::string> names_;
};

using HostileDirectoryTest = StoreTest;

// The attack: vl.dat moved aside and a link to the canary put in its place,
// then the file put back, over and over, while this process deletes days. The
// check, run under the lock, gives the swapper time to act between the lock
// and the rename. As root the links belong to another user, as the attacker's
// would; otherwise they are this user's own, which the store follows: the
// locked file is still the only one a deletion may replace.
TEST_F(HostileDirectoryTest, ASwapBetweenALinkAndTheFileNeverTouchesAFileOutside) {
  const Canary canary(directory_ / "outside");
  const fs::path folder = directory_ / "data";
  fs::create_directory(folder);
  DataDirectory data(folder.string());
  const std::string dayFile = data.DayFilePath();
  const std::string held = data.PathOf("held");
  std::vector<DayNumber> days;
  for (int day = 1; day <= 400; ++day) days.push_back(static_cast<DayNumber>(day));
  WriteDays(dayFile, days);

  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const std::string target = canary.file().string();
    std::mt19937 random(::getpid());
    std::uniform_int_distribution<int> fileTime(0, 1500);
    for (;;) {
      ::rename(dayFile.c_str(), held.c_str());
      std::ignore = ::symlink(target.c_str(), dayFile.c_str());
      if (::geteuid() == 0) std::ignore = ::lchown(dayFile.c_str(), kNobody, kNobody);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      ::rename(held.c_str(), dayFile.c_str());  // replaces the link
      std::this_thread::sleep_for(std::chrono::microseconds(fileTime(random)));
    }
  }
  int deleted = 0;
  int refused = 0;
  DayNumber first = 1;
  const auto pause = [](DayNumber) { std::this_thread::sleep_for(std::chrono::microseconds(100)); };
  for (int round = 0; round < 5000 && deleted < 40; ++round) {
    try {
      const DeletionOutcome outcome = DeleteDayRecord(data, 1, first, pause);
      if (outcome.deleted) ++deleted;
      if (!outcome.days.empty() && outcome.days.front() != 0) first = outcome.days.front();
    } catch (const IoError&) {
      ++refused;  // 76 (swapped, or a foreign link), 53 (moved aside at the open)
    }
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  if (fs::exists(held)) fs::rename(held, dayFile);

  EXPECT_TRUE(canary.Untouched());
  EXPECT_GT(deleted, 0);
  // What the deletions did, they did to the real file, in order, and every day
  // that left it is kept (the swapper may have put back a file that a deletion
  // had just replaced, as anyone who can write the directory may).
  const std::vector<DayNumber> left = DaysInFile(data);
  EXPECT_TRUE(std::is_sorted(left.begin(), left.end()) &&
              std::adjacent_find(left.begin(), left.end()) == left.end());
  std::set<DayNumber> found(left.begin(), left.end());
  for (const DeletedDay& kept : ListDeletedDays(data)) found.insert(kept.Day());
  EXPECT_EQ(found, std::set<DayNumber>(days.begin(), days.end())) << "a day was lost";
  EXPECT_TRUE(TemporaryFilesIn(folder).empty());
  std::cout << deleted << " deleted, " << refused << " refused\n";
}

// Runs `body` in a child as user `uid` (group the same number); its exit code.
int RunAs(uid_t uid, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(98);
    int code = 99;
    try {
      code = body();
    } catch (const IoError& error) {
      std::cerr << "user " << uid << ": " << error.what() << "\n";
      code = error.number();
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A deletion that dies after writing its copy, before the rename: the check of
// a list made stale runs there (listed record 0 never holds the day).
int CrashInADeletion(const fs::path& folder, DayNumber day) {
  DataDirectory data(folder.string());
  DeleteDayRecord(data, 0, day, [](DayNumber) { ::_exit(0); });
  return 1;
}

int DeleteAs(uid_t uid, const fs::path& folder, DayNumber day) {
  return RunAs(uid, [&] {
    DataDirectory data(folder.string());
    return DeleteDayRecord(data, 1, day).deleted ? 0 : 1;
  });
}

std::map<std::string, uid_t> TemporaryFileOwners(const fs::path& directory) {
  std::map<std::string, uid_t> owners;
  for (const std::string& name : TemporaryFilesIn(directory)) {
    owners[name] = StatLink((directory / name).string())->st_uid;
  }
  return owners;
}

// The directory belongs to user A, is writable by all and sticky, so each user
// may remove only their own files there (A, its owner, any); vl.dat is B's.
TEST_F(HostileDirectoryTest, TwoUsersInAStickyDirectoryDeleteAfterEachOthersCrash) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  constexpr uid_t kA = 60001;
  constexpr uid_t kB = 60002;
  ASSERT_EQ(::chmod(directory_.c_str(), 0755), 0);
  const fs::path shared = directory_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), kA, kA), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  DataDirectory data(shared.string());
  const std::string dayFile = data.DayFilePath();
  WriteDays(dayFile, {1, 2, 3, 4});
  ASSERT_EQ(::chown(dayFile.c_str(), kB, kB), 0);
  ASSERT_EQ(::chmod(dayFile.c_str(), 0666), 0);

  ASSERT_EQ(RunAs(kA, [&] { return CrashInADeletion(shared, 1); }), 0);
  ASSERT_EQ(TemporaryFileOwners(shared).size(), 1u);
  EXPECT_EQ(DaysInFile(data), (std::vector<DayNumber>{1, 2, 3, 4}));

  // B is not held up by A's leftover, and leaves it alone.
  EXPECT_EQ(DeleteAs(kB, shared, 1), 0);
  EXPECT_EQ(DaysInFile(data), (std::vector<DayNumber>{2, 3, 4}));
  ASSERT_EQ(RunAs(kB, [&] { return CrashInADeletion(shared, 2); }), 0);
  std::map<std::string, uid_t> owners = TemporaryFileOwners(shared);
  ASSERT_EQ(owners.size(), 2u);

  // A clears its own leftover and no other.
  EXPECT_EQ(DeleteAs(kA, shared, 2), 0);
  EXPECT_EQ(DaysInFile(data), (std::vector<DayNumber>{3, 4}));
  std::erase_if(owners, [](const auto& entry) { return entry.second == kA; });
  EXPECT_EQ(TemporaryFileOwners(shared), owners);
  std::vector<DayNumber> kept;
  for (const DeletedDay& entry : ListDeletedDays(data)) kept.push_back(entry.Day());
  EXPECT_EQ(kept, (std::vector<DayNumber>{1, 2}));
}

}  // namespace
}  // namespace veltrano::testing
