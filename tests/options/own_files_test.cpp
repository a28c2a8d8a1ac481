// Who may be trusted with a file this program runs or loads: its owner, and
// the users who may write it. A group may write it only when the group is
// the user's own private group (what a umask of 002 leaves).
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "options/own_files.h"

namespace veltrano {
namespace {

struct stat Stat(uid_t uid, gid_t gid, mode_t mode) {
  struct stat info{};
  info.st_uid = uid;
  info.st_gid = gid;
  info.st_mode = S_IFREG | mode;
  return info;
}

// Whether the running user's primary group is a group of one, named as the user.
bool OwnGroupIsPrivate() {
  const struct passwd* user = ::getpwuid(::geteuid());
  const struct group* group = ::getgrgid(::getegid());
  return user != nullptr && group != nullptr && std::strcmp(user->pw_name, group->gr_name) == 0 &&
         (group->gr_mem[0] == nullptr || (std::strcmp(group->gr_mem[0], user->pw_name) == 0 && group->gr_mem[1] == nullptr));
}

TEST(OwnFiles, OnlyTheUserAndRootAndTheUsersOwnGroupMayWrite) {
  const uid_t me = ::geteuid();
  const uid_t other = me == 65534 ? 65533 : 65534;
  const gid_t foreignGroup = ::getegid() == 65534 ? 65533 : 65534;
  const struct {
    const char* name;
    struct stat info;
    Distrust expected;
  } cases[] = {
      {"the user's, written by the user only", Stat(me, ::getegid(), 0755), Distrust::None},
      {"root's", Stat(0, 0, 0755), Distrust::None},
      {"another user's", Stat(other, ::getegid(), 0755), Distrust::OtherOwner},
      {"every user may write", Stat(me, ::getegid(), 0757), Distrust::WritableByEveryUser},
      {"another group may write", Stat(me, foreignGroup, 0775), Distrust::WritableByItsGroup},
  };
  for (const auto& c : cases) EXPECT_EQ(DistrustOf(c.info), c.expected) << c.name;

  const Distrust ownGroup = DistrustOf(Stat(me, ::getegid(), 0775));
  EXPECT_EQ(ownGroup, OwnGroupIsPrivate() ? Distrust::None : Distrust::WritableByItsGroup)
      << "the user's primary group may write";
}

}  // namespace
}  // namespace veltrano
