// What each event the last run knew becomes, decided on the vdir and the book
// as they were read, never on another event's decision: steps 1 to 3 of the
// sync plan, and the words and joins its steps share (sync_plan.cpp applies
// the decisions, in the order and under the invariants written at its top).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ical/calendar_reader.h"
#include "store/day_record.h"
#include "sync/book_days.h"
#include "sync/sync_state.h"
#include "sync/vdir_events.h"

namespace veltrano::sync::plan {

using Place = std::pair<DayNumber, SlotIndex>;
using Notes = std::vector<SyncNote>;

Place PlaceOf(const SyncedEvent& event);
Slot SlotOf(std::string_view text);
Slot BlankSlot();
std::uint64_t SlotHash(const Slot& slot);
bool HasText(const VdirEvent& item);  // more than blanks

// "2024-01-08 09:00", as notes name a slot.
std::string PlaceText(Place place);
// A slot's text in quotes, in UTF-8.
std::string Shown(const Slot& slot);
// What the book's code page and width made of a file's text, said once for
// each reading of the file that changes the book.
void NoteTextTaken(Notes& notes, const VdirEvent& item, const std::string& where);
SyncNote DayBusyNote(DayNumber day, const std::string& file);

// The sync's join (kSyncJoin): the book's text in front, cut at the slot's
// end; a text held whole, as a part or as the cut tail of a join is never
// joined again.
bool SlotHoldsText(const Slot& slot, std::string_view text);
Slot JoinedSlot(const Slot& held, const Slot& text);

// Whether a live copy edits a day, asked once a day.
class BusyDays {
 public:
  explicit BusyDays(const std::function<bool(DayNumber)>& inUse) : inUse_(inUse) {}
  bool operator()(DayNumber day) const {
    const auto known = seen_.find(day);
    if (known != seen_.end()) return known->second;
    return seen_[day] = inUse_ && inUse_(day);
  }
  // The first of `days` that is busy.
  std::optional<DayNumber> FirstOf(std::initializer_list<DayNumber> days) const {
    for (const DayNumber day : days)
      if ((*this)(day)) return day;
    return std::nullopt;
  }

 private:
  const std::function<bool(DayNumber)>& inUse_;
  mutable std::map<DayNumber, bool> seen_;
};

// ---- 1. the vdir, indexed ----

struct VdirIndex {
  std::map<std::string, const VdirEvent*> byUid;   // the file that counts for each UID
  std::map<std::string, const VdirEvent*> byFile;
  std::set<const VdirEvent*> secondFiles;          // another file holds their UID: left alone
  std::set<std::string> uids, files;               // taken, in the vdir or by the last run
  Notes notes;
};

VdirIndex IndexVdir(const SyncState& last, const std::vector<VdirEvent>& vdir);

// ---- 2. what changed since the last run ----

enum class EventChange {
  Unchanged,             // both sides as the last run left them
  ChangedHere,           // the slot's text changed, the file as it was: the file is rewritten
  BlankedHere,           // the slot was blanked, the file as it was: the file goes
  ChangedThere,          // the file's text or time changed, the slot as it was (or blank)
  ChangedBoth,           // a conflict: the slot keeps both texts
  GoneThere,             // the file is gone (or holds nothing the book can take), the slot as it was
  GoneThereChangedHere,  // the file is gone, the slot changed: the slot's text is sent again
  GoneBoth,              // the file is gone and the slot blank: nothing is left of it
  Unreadable,            // its file cannot be read now: it waits
};

struct Classified {
  EventChange change;
  const VdirEvent* item = nullptr;  // its file as read now, if any
};

// `bookSlot`: the event's slot as the book was read.
Classified Classify(const SyncedEvent& event, const VdirIndex& index, const Slot& bookSlot);

// ---- 3. what each event of the last run becomes ----

// One event of the next state in the making.
struct Entry {
  SyncedEvent event;                // as the next state keeps it
  const VdirEvent* item = nullptr;  // its file as read this run, if any
  std::uint64_t fileSlotHash = 0;   // the slot bytes its file stands for
  bool needsFile = false;           // no file yet
  bool alive = true;                // kept in the next state
  bool waits = false;               // kept exactly as the last run knew it
};

// The last run's event as it was, its file standing for its slot's text.
Entry KnownEntry(const SyncedEvent& last);

struct Arrival {
  Place target;
  Slot text;
};

struct EventDecision {
  Entry entry;
  std::optional<Slot> ownSlot{};     // what the event's own slot (as the last run knew it) holds now
  std::optional<Arrival> arrival{};  // it moved: joined there in step 4
  bool removeFile = false;           // its file goes (entry.item's)
  bool changesBook = false;
  Notes notes{};
};

// A one-time event the last run knew; `here` is its slot as the book was read.
EventDecision DecideEvent(const SyncedEvent& last, const Classified& change, const Slot& here, const BusyDays& busy);

// What would take the slot or the file of an event that waits waits too: a
// move joined into that slot would have its own file removed while the text
// lived on in a file this run does not write, and two events would name the
// one file.
enum class Behind { Slot, File };
EventDecision WaitingBehind(const SyncedEvent& last, EventDecision decided, Behind behind);

struct OccurrenceDecision {
  std::size_t index;  // in the last state
  Entry entry;
  std::optional<Slot> ownSlot{};
  bool changesBook = false;
};

struct SeriesDecision {
  std::vector<OccurrenceDecision> occurrences{};
  const VdirEvent* item = nullptr;  // the series as read now: its new occurrences arrive in step 4
  std::set<Place> known{};          // the places the last run knew
  Notes notes{};
};

// The occurrences (indexes into `last.events`) the last run knew of the
// repeating event `uid`.
SeriesDecision DecideSeries(const std::string& uid, const std::vector<std::size_t>& occurrences, const SyncState& last,
                            const VdirIndex& vdir, const BookDays& book, const ical::ExpansionWindow& window,
                            const BusyDays& busy);

}  // namespace veltrano::sync::plan
