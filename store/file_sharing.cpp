// Access to vl.dat by permission bits and group membership (the user's
// primary group and the groups the group database lists for them).
#include "store/file_sharing.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace veltrano {
namespace {

// Tries the primary group before the group database; a user whose account lookup fails or finds
// nothing counts as no member.
bool InGroup(uid_t user, gid_t group) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  if (found->pw_gid == group) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // On a short array the call fails and puts the needed number in `count`: with 100 groups, 64
  // becomes 100, the array grows to 200, and `count` must state that capacity for the retry.
  while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count) * 2);
    count = static_cast<int>(groups.size());
  }
  // Only the first `count` entries are filled; the zeros after them would pass for group 0.
  return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

bool MayUseDayFile(uid_t user, const DayFileAccess& dayFile, mode_t forOthers, mode_t forGroup) {
  // The account lookups come last, only when the group bit could decide.
  if (user == 0 || user == dayFile.owner || (dayFile.mode & forOthers) != 0) return true;
  return (dayFile.mode & forGroup) != 0 && InGroup(user, dayFile.group);
}

}  // namespace

mode_t ReadBitsBeyond(mode_t mode, gid_t group, const DayFileAccess& dayFile) {
  if ((dayFile.mode & S_IROTH) != 0) return 0;
  mode_t excess = mode & S_IROTH;
  // Side file 0644 against vl.dat 0640: 0004 in the same group, 0044 in another.
  if ((mode & S_IRGRP) != 0 && ((dayFile.mode & S_IRGRP) == 0 || group != dayFile.group)) excess |= S_IRGRP;
  return excess;
}

bool MayReadDayFile(uid_t user, const DayFileAccess& dayFile) {
  return MayUseDayFile(user, dayFile, S_IROTH, S_IRGRP);
}

bool MayWriteDayFile(uid_t user, const DayFileAccess& dayFile) {
  return MayUseDayFile(user, dayFile, S_IWOTH, S_IWGRP);
}

}  // namespace veltrano
