// The writing half of a sync run.
#include "sync/sync_run.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <map>
#include <stdexcept>

#include "ical/slot_event.h"
#include "ical/vdir_directory.h"
#include "store/day_batch.h"
#include "store/directory_id.h"
#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/markers.h"
#include "store/record_scan.h"
#include "text/quoted_input.h"

namespace veltrano::sync {
namespace {

// About a hundred bytes an event: room for 200,000 days of ten appointments.
constexpr std::size_t kLargestState = 256u << 20;
// Readings taken afresh when other copies keep changing the days under the sync.
constexpr int kMostRounds = 5;

// A slot no longer holds what the plan read, or its day became busy.
struct ChangedUnderUs : std::runtime_error {
  ChangedUnderUs() : std::runtime_error("a day changed under the sync") {}
};

LockedFile TakeSyncLock(const ical::VdirDirectory& vdir) {
  try {
    return std::move(*LockedFile::Open(vdir.directory(), kSyncLockFileName, LockKind::Exclusive, /*create=*/true));
  } catch (const IoError& error) {
    if (error.number() != kErrorLocked) throw;
    throw IoError(kErrorLocked,
                  ShownName(vdir.path()) + ": another velcal sync is running on this vdir; try again later");
  }
}

SyncState LoadState(const ical::VdirDirectory& vdir, const std::string& directoryId) {
  const std::optional<ical::VdirDirectory::File> read = vdir.Read(kSyncStateFileName, kLargestState);
  if (!read) return SyncState{.directoryId = directoryId, .events = {}, .pending = {}};
  if (!read->WasRead()) {
    throw SyncRefused(vdir.Name(kSyncStateFileName) + ": " + read->notRead +
                      "; nothing synced: move it away to sync this vdir afresh");
  }
  SyncState state;
  try {
    state = ParseSyncState(read->bytes);
  } catch (const SyncStateError& error) {
    throw SyncRefused(vdir.Name(kSyncStateFileName) + ": damaged (" + error.what() +
                      "); move it away to sync this vdir afresh");
  }
  if (state.directoryId != directoryId)
    throw SyncRefused(ShownName(vdir.path()) + ": paired with another data directory (id " +
                      ShownName(state.directoryId) + ", this one is " + directoryId +
                      "); give each data directory a vdir of its own");
  return state;
}

BookDays ReadBook(const DataDirectory& data) {
  BookDays book;
  ScanDayRecords(data, [&](int, const DayRecord& record) {
    if (IsBookDay(record.Day())) book.Take(record);
    return true;
  });
  return book;
}

ical::ExpansionWindow YearAhead(DayNumber today) {
  return {today, static_cast<DayNumber>(std::min<int>(today + 365, LastFormattableDay))};
}

// One batch under the store's lock. Each day's change checks, under that lock,
// that no copy began to edit the day and that every slot still holds what the
// plan read. False when one did not: the days written before it stay (each
// whole), and a fresh reading goes on from there.
bool WriteSlots(DataDirectory& data, const SyncPlan& plan) {
  std::map<DayNumber, std::vector<const SlotChange*>> byDay;
  for (const SlotChange& change : plan.slotChanges) byDay[change.day].push_back(&change);
  DayChanges batch;
  for (const auto& [day, changes] : byDay) {
    batch.Add(day, [&data, day, changes](DayRecord& record) {
      if (MarkerInUse(data, day)) throw ChangedUnderUs();
      for (const SlotChange* change : changes) {
        if (record.At(change->slot).View() != change->before.View()) throw ChangedUnderUs();
        record.At(change->slot) = change->after;
      }
    });
  }
  if (batch.Empty()) return true;
  try {
    UpdateDayRecords(data, batch);
  } catch (const ChangedUnderUs&) {
    return false;
  }
  return true;
}

void WriteFiles(ical::VdirDirectory& vdir, const SyncPlan& plan) {
  for (const FileChange& change : plan.fileChanges) {
    if (change.remove) {
      vdir.Remove(change.file);
    } else {
      vdir.Replace(change.file, change.content);
    }
  }
}

// The notes that only a run which writes the slots can say (a conflict's or a
// join's text in a slot looks like any other text to the next run): those
// `state` still holds, and this plan's.
std::vector<SyncNote> NotesToKeep(const SyncState& state, const SyncPlan& plan) {
  std::vector<SyncNote> keep = state.pending;
  for (const SyncNote& note : plan.notes) {
    const bool kept = note.kind == NoteKind::Conflict || note.kind == NoteKind::Joined;
    if (kept && std::find(keep.begin(), keep.end(), note) == keep.end()) keep.push_back(note);
  }
  return keep;
}

// Kept in the state before the slots are written, so that a run killed
// between the slots and the state leaves them to the run that finishes.
void KeepNotes(ical::VdirDirectory& vdir, SyncState& state, std::vector<SyncNote> keep) {
  if (keep == state.pending) return;
  state.pending = std::move(keep);
  vdir.Replace(kSyncStateFileName, FormatSyncState(state));
}

// This run's notes, after those an interrupted run left to say.
std::vector<SyncNote> NotesToSay(const SyncState& state, std::vector<SyncNote> notes) {
  std::vector<SyncNote> said;
  for (const SyncNote& note : state.pending)
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) said.push_back(note);
  said.insert(said.end(), std::make_move_iterator(notes.begin()), std::make_move_iterator(notes.end()));
  return said;
}

// Removes what a sync killed while it wrote a file left (its temporary
// files), before this run writes any: only the running user's, and only
// those last changed before this run took the lock (no other sync can be
// writing one now).
void RemoveStaleTemporaries(ical::VdirDirectory& vdir) {
  struct timespec locked {};
  ::clock_gettime(CLOCK_REALTIME, &locked);
  vdir.RemoveTemporariesOlderThan(locked);
}

}  // namespace

SyncReport RunSync(DataDirectory& data, const std::string& vdirPath, DayNumber today) {
  ical::VdirDirectory vdir(vdirPath);
  LockedFile lock = TakeSyncLock(vdir);
  RemoveStaleTemporaries(vdir);
  const std::string directoryId = DataDirectoryId(data);
  SyncState state = LoadState(vdir, directoryId);
  SyncReport report;
  for (int round = 1;; ++round) {
    const std::vector<VdirEvent> items = ReadVdirEvents(vdir, state, YearAhead(today));
    const BookDays book = ReadBook(data);
    const auto inUse = [&data](DayNumber day) { return MarkerInUse(data, day); };
    SyncPlan plan = PlanSync({.last = state,
                              .vdir = items,
                              .book = book,
                              .dayInUse = inUse,
                              .directoryId = directoryId,
                              .stamp = ical::UtcStampText(std::time(nullptr)),
                              .window = YearAhead(today)});
    KeepNotes(vdir, state, NotesToKeep(state, plan));
    if (!WriteSlots(data, plan)) {
      if (round == kMostRounds)
        throw IoError(kErrorLocked, data.DayFilePath() + ": other copies keep changing the days; run the sync again");
      continue;
    }
    WriteFiles(vdir, plan);
    if (plan.next != state) vdir.Replace(kSyncStateFileName, FormatSyncState(plan.next));
    report.notes = NotesToSay(state, std::move(plan.notes));
    report.toBook = plan.toBook;
    report.toVdir = plan.toVdir;
    for (const SyncNote& note : report.notes) report.conflicts += note.kind == NoteKind::Conflict;
    break;
  }
  vdir.Finish();
  lock.Close();
  return report;
}

}  // namespace veltrano::sync
