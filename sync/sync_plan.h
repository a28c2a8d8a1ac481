// The decisions of one sync run, made on what both sides hold now and what
// they held at the last run, before anything is written: which slots change
// (with the text each held when read, so the write can check that nothing
// changed since), which vdir files are written or removed, the state to keep,
// and what to tell the user. Nothing here touches a file.
//
// Per event, by what changed since the last run:
//   only in vl.dat (or new there)    -> its file is written
//   only in the vdir                 -> the slot takes the file's text (or its
//                                       new time's slot, when it was moved)
//   on both sides                    -> the slot holds both texts, this copy's
//                                       first, and the file is written: a conflict
//   deleted in the vdir, slot as it was  -> the slot is blanked
//   blanked in vl.dat, file as it was    -> the file is removed
// An event from outside is placed in the slot of its local start; one landing
// on a slot that holds text is joined to it. Whatever would write into a day
// that a live copy edits is left for the next run. A file velcal wrote that
// came back changed before a later run saw it as written is taken as a
// conflict: vdirsyncer put the server's text over ours.
// A repeating event is read-only: its occurrences in the window go into blank
// slots (a slot holding other text keeps it, said), follow the event's changes
// while the book has not changed them, and go when it goes; nothing of them is
// ever written to its file. An event from outside landing on an occurrence's
// slot keeps the joined text in its own file, and the occurrence leaves the
// slot to it.
// Invariant: run again on the world it leaves (or on any part of it, after a
// crash), the plan changes nothing more: no text is joined twice, and no event
// gets a second file.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/day_record.h"
#include "sync/book_days.h"
#include "sync/sync_state.h"
#include "sync/vdir_events.h"

namespace veltrano::sync {

struct SlotChange {
  DayNumber day;
  SlotIndex slot;
  Slot before;  // as read: the write checks it is still there
  Slot after;
};

struct FileChange {
  std::string file;
  bool remove = false;
  std::string content;  // when not removed
};

struct SyncPlan {
  std::vector<SlotChange> slotChanges;
  std::vector<FileChange> fileChanges;
  SyncState next;
  std::vector<SyncNote> notes;
  int toBook = 0;  // events that changed a slot
  int toVdir = 0;  // files written or removed
};

struct PlanInput {
  const SyncState& last;
  const std::vector<VdirEvent>& vdir;
  const BookDays& book;
  std::function<bool(DayNumber)> dayInUse;  // a live copy edits the day
  std::string directoryId;
  std::string stamp;  // DTSTAMP of the files written (ical::UtcStampText)
  ical::ExpansionWindow window;  // where repeating events' occurrences are taken
};

// A plan that breaks one of the planner's own invariants (a fault of the
// planner, never of the input), found before anything is written.
struct PlanFault : std::logic_error {
  explicit PlanFault(const std::string& what)
      : std::logic_error("a fault of the sync's plan: " + what + "; nothing was written") {}
};

SyncPlan PlanSync(const PlanInput& input);

}  // namespace veltrano::sync
