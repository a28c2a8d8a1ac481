// Deleting one day's record by compaction: the file is rewritten without it
// through a temporary file that is renamed over vl.dat.
// Invariant: vl.dat exists under its name at every moment and holds either all
// of its old records or exactly the new set (the rename is the commit point);
// the copy (vl.tmp.<suffix>) never holds the only copy of anything, so a
// leftover one is removed; whatever leaves vl.dat is in vl.del first; nothing
// is renamed over a name that no longer holds the file that was locked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "calendar/day_numbers.h"
#include "store/data_directory.h"

namespace veltrano {

// Called under the lock with the day about to be deleted; throwing (IoError 200
// for a day open in another copy) leaves everything as it was.
using DeletionCheck = std::function<void(DayNumber day)>;

struct DeletionOutcome {
  bool deleted = false;
  // The day word of every record of vl.dat once the call is done, in file
  // order: the list to show next, taken from the compaction's own pass, so a
  // deletion reads the file once.
  std::vector<DayNumber> days;
};

// Under the store's exclusive lock on the directory's vl.dat, in one pass: finds the record
// to drop (record `listedRecord` if it still holds `listedDay`, otherwise the
// first record of that day as the file stands now), runs `check`, and rewrites
// the file without it and without any record whose day word is 0. Before the
// new file takes vl.dat's place, the dropped day and every dropped word-0
// record that holds text are kept in vl.del (store/deleted_days.h). Deletes
// nothing when the day is no longer in the file (or the file is gone).
// The temporary file lives beside the file it replaces: vl.dat, or the file that
// a link at vl.dat names (the link itself stays), found once when vl.dat is
// locked. Error 76 when that name was swapped for another file meanwhile.
// This copy's day index then describes the new file, records and texts, from
// the same pass (none is read again), once the file in place is seen to be
// exactly the one written; otherwise the next lookup reads it afresh.
DeletionOutcome DeleteDayRecord(DataDirectory& data, int listedRecord, DayNumber listedDay,
                                const DeletionCheck& check = {});

}  // namespace veltrano
