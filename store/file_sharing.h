// Who may read and write vl.dat, and the rules for a side file that holds its
// data (vl.del, vl.idx): such a file lets in no reader vl.dat does not, and one
// of another user's is used only when that user could have read (or, for a
// file that steers writes, written) vl.dat anyway.
#pragma once

#include <sys/types.h>

namespace veltrano {

// Who may read vl.dat (the file a writer locked), as its side files must let
// in no one else.
struct DayFileAccess {
  mode_t mode;
  uid_t owner;
  gid_t group;
};

// The read bits of a side file (as `mode` and its group) that let in someone
// vl.dat does not: the others' when vl.dat is not readable by others, the
// group's when vl.dat is not readable by that group.
mode_t ReadBitsBeyond(mode_t mode, gid_t group, const DayFileAccess& dayFile);

// Whether `user` may read, or write, vl.dat itself.
bool MayReadDayFile(uid_t user, const DayFileAccess& dayFile);
bool MayWriteDayFile(uid_t user, const DayFileAccess& dayFile);

}  // namespace veltrano
