// The walk of a path the user named: where it ends for links of every kind on
// the way (relative, absolute, "..", chains, a trailing "/"), and the owner
// rule for each link by who owns it and who may write the directory it
// stands in.
#include "store/named_path.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "store/io_error.h"
#include "store_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/file_status.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;
using testing::ErrorNumberOf;
using testing::PathIn;
using testing::StatPath;

constexpr int kErrorLinkRefused = 76;

class NamedPathTest : public testing::StoreTest {};

// The place a walk ends at, as "its directory's device and inode / name".
std::string EndOf(const NamedPath& named) {
  const struct stat directory = StatDirectory(named.directory);
  return std::to_string(directory.st_ino) + "/" + named.name;
}

std::string InodeOf(const std::string& path) { return std::to_string(StatPath(path)->st_ino); }

TEST_F(NamedPathTest, LinksOnTheWayAreFollowedFromTheirOwnDirectory) {
  fs::create_directories(PathIn("a/b"));
  fs::create_symlink("a/b", PathIn("relative"));
  fs::create_symlink(PathIn("a"), PathIn("absolute"));
  fs::create_symlink("../b", PathIn("a/b/up"));   // a/b/up -> a/b
  fs::create_symlink("relative", PathIn("chain"));
  const std::string b = InodeOf(PathIn("a/b"));
  const struct {
    std::string path;
    std::string end;
  } cases[] = {
      {PathIn("relative/x.ics"), b + "/x.ics"},
      {PathIn("absolute/b/x.ics"), b + "/x.ics"},
      {PathIn("a/b/up/up/x.ics"), b + "/x.ics"},
      {PathIn("chain/x.ics"), b + "/x.ics"},
      {PathIn("chain"), InodeOf(PathIn("a")) + "/b"},
      {PathIn("a/b/"), b + "/."},
      {PathIn("a/./b//x.ics"), b + "/x.ics"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const NamedPath named = ResolveNamedPath(c.path);
    EXPECT_EQ(EndOf(named), c.end);
    EXPECT_FALSE(named.throughOthersLink);
  }
  // Kept as the last name, a link is named itself.
  const NamedPath kept = ResolveNamedPath(PathIn("chain"), LastLink::Keep);
  EXPECT_EQ(kept.name, "chain");
  EXPECT_TRUE(kept.info && S_ISLNK(kept.info->st_mode));
  EXPECT_EQ(StatDirectory(OpenNamedDirectory(PathIn("chain"))).st_ino, StatPath(PathIn("a/b"))->st_ino);
}

TEST_F(NamedPathTest, APathThatLeadsNowhereSaysWhy) {
  testing::WriteDays(PathIn("file"), {10});
  fs::create_symlink("loop", PathIn("loop"));
  const struct {
    std::string path;
    int number;
  } cases[] = {
      {PathIn("missing/x.ics"), ErrorNumberFromErrno(ENOENT)},
      {PathIn("file/x.ics"), ErrorNumberFromErrno(ENOTDIR)},
      {PathIn("loop/x.ics"), kErrorLinkRefused},
      {"", ErrorNumberFromErrno(ENOENT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorNumberOf([&] { ResolveNamedPath(c.path); }), c.number);
  }
  EXPECT_EQ(ErrorNumberOf([] { OpenNamedDirectory(PathIn("file")); }), ErrorNumberFromErrno(ENOTDIR));
  fs::create_directory(PathIn("folder"));
  EXPECT_EQ(ErrorNumberOf([] { OpenNamedFile(PathIn("folder"), O_RDONLY); }), ErrorNumberFromErrno(EISDIR));
}

// Who owns the link and who may write its directory decide; the kernel's own
// rule would follow every one of these in a directory that is not sticky.
TEST_F(NamedPathTest, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePlantedIt) {
  const std::string why = testing::WhyNoOtherUser();
  if (!why.empty()) GTEST_SKIP() << why;
  constexpr uid_t kNobody = testing::kNobodyUser;
  fs::create_directory(PathIn("target"));
  const struct {
    const char* what;
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"root's link in a directory all may write", 01777, 0, 0, true},
      {"another's link in a directory all may write", 01777, 0, kNobody, false},
      {"another's link in a directory its group may write", 0775, 0, kNobody, false},
      {"another's link in a directory of another's", 0755, kNobody, kNobody, false},
      {"another's link in a directory only root writes", 0755, 0, kNobody, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = PathIn("d" + std::to_string(++n));
    fs::create_directory(folder);
    fs::create_symlink(PathIn("target"), folder + "/link");
    ASSERT_EQ(::lchown((folder + "/link").c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.directoryOwner, 0), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.directoryMode), 0);
    const std::string path = folder + "/link/x.ics";
    if (c.followed) {
      const NamedPath named = ResolveNamedPath(path);
      EXPECT_EQ(StatDirectory(named.directory).st_ino, StatPath(PathIn("target"))->st_ino);
      EXPECT_EQ(named.throughOthersLink, c.linkOwner != 0);
    } else {
      try {
        ResolveNamedPath(path);
        ADD_FAILURE() << "followed";
      } catch (const IoError& error) {
        EXPECT_EQ(error.number(), kErrorLinkRefused);
        EXPECT_EQ(std::string(error.what()), path + ": " + folder + "/link: a symbolic link that belongs to "
                                              "another user (uid 65534) in a directory others can write: not followed");
      }
    }
  }
}

}  // namespace
}  // namespace veltrano
