// Steps 1 to 3 of the sync plan (the order and the invariants are at the top
// of sync_plan.cpp). Each function takes what it decides on and returns what
// it decided; none sees another's decision.
#include "sync/event_decisions.h"

#include "ical/slot_text.h"
#include "store/slot_join.h"
#include "store/slot_times.h"
#include "text/quoted_input.h"
#include "text/trim.h"

namespace veltrano::sync::plan {

Place PlaceOf(const SyncedEvent& event) { return {event.day, event.slot}; }

Slot SlotOf(std::string_view text) {
  Slot slot;
  slot.Assign(text);
  return slot;
}

Slot BlankSlot() { return SlotOf(""); }

// Hashes the slot's bytes as View gives them; Classify and DecideSeries compare the result with
// the slotHash kept by the last run to see whether the book changed.
std::uint64_t SlotHash(const Slot& slot) { return ContentHash(slot.View()); }

std::string PlaceText(Place place) { return IsoDate(place.first) + " " + SlotClockText(place.second); }

std::string Shown(const Slot& slot) {
  return std::string("\"").append(ical::SlotTextToUtf8(slot.View())).append("\"");
}

bool HasText(const VdirEvent& item) { return !TrimBlanks(item.text).empty(); }

bool SlotHoldsText(const Slot& slot, std::string_view text) { return SlotHolds(slot.View(), text, kSyncJoin); }
Slot JoinedSlot(const Slot& held, const Slot& text) {
  const SlotJoin join = JoinIntoSlot(held.View(), text.View(), kSyncJoin);
  // Any outcome but Written gives back the held slot as it was, so a caller can store the result
  // without looking at the outcome.
  return join.outcome == JoinOutcome::Written ? SlotOf(join.text) : held;
}

void NoteTextTaken(Notes& notes, const VdirEvent& item, const std::string& where) {
  if (item.substituted) notes.push_back({NoteKind::Changed, where + ": a character the code page lacks became ?"});
  if (item.cut) {
    notes.push_back({NoteKind::Changed, where + ": the text was cut at " + std::to_string(kSlotWidth) + " characters"});
  }
}

SyncNote DayBusyNote(DayNumber day, const std::string& file) {
  return {NoteKind::Deferred,
          IsoDate(day) + ": the day is being edited in another copy; " + ShownName(file) + " left for the next sync"};
}

// ---- 1. the vdir, indexed ----

VdirIndex IndexVdir(const SyncState& last, const std::vector<VdirEvent>& vdir) {
  std::set<std::string> knownFiles;
  std::set<std::pair<std::string, std::uint64_t>> readBefore;  // bytes the last run read, and said what they lack
  for (const SyncedEvent& event : last.events) {
    knownFiles.insert(event.file);
    readBefore.insert({event.file, event.fileHash});
  }
  // The index holds pointers into `vdir`, so that vector must outlive it and must not grow or move
  // its items meanwhile.
  VdirIndex index;
  for (const VdirEvent& item : vdir) {
    // A file's notes are said only when it was read this run and the last run did not know the
    // same bytes under the same name; otherwise every sync would repeat them.
    if (!item.unchanged && !item.notes.empty() && !readBefore.count({item.file, item.hash})) {
      for (const std::string& note : item.notes)
        index.notes.push_back({NoteKind::LeftAlone, ShownName(item.file) + ": " + note});
    }
    index.files.insert(item.file);
    index.byFile[item.file] = &item;
    // A file without a UID can still be found by its name, which is how Classify recognises an
    // unreadable one.
    if (item.uid.empty()) continue;
    index.uids.insert(item.uid);
    // emplace keeps the first file of a UID; `at` then points to that entry, so that a later file
    // can still take its place.
    auto [at, fresh] = index.byUid.emplace(item.uid, &item);
    if (fresh) continue;
    // Two files, one UID: the one the state knows counts, the other is left.
    const bool stateKnowsThis = knownFiles.count(item.file) > 0;
    // If a.ics is new and b.ics is known to the state, a.ics enters first, then b.ics replaces it
    // and a.ics is the one left. Of two unknown files the first stays.
    const VdirEvent* left = stateKnowsThis ? at->second : &item;
    if (stateKnowsThis) at->second = &item;
    index.secondFiles.insert(left);
    index.notes.push_back({NoteKind::LeftAlone, ShownName(left->file) + ": left alone: another file holds the same UID " +
                                                    ShownName(item.uid)});
  }
  // UIDs of the last run count as taken even when their files are gone, so step 5 does not give
  // one of them to a new event.
  for (const SyncedEvent& event : last.events) index.uids.insert(event.uid);
  return index;
}

// ---- 2. what changed since the last run ----

Classified Classify(const SyncedEvent& event, const VdirIndex& index, const Slot& bookSlot) {
  enum class Book { Unchanged, Changed, Blank };
  // Blank is tested before the hash, so an emptied slot is never taken for merely changed text.
  const Book book = !bookSlot.IsFilled()                       ? Book::Blank
                    : SlotHash(bookSlot) == event.slotHash ? Book::Unchanged
                                                           : Book::Changed;
  // With the file's side gone, the book's side alone picks the outcome: changed text survives,
  // unchanged text goes, and a blank slot leaves nothing to do.
  const auto gone = [](Book b) {
    return b == Book::Changed ? EventChange::GoneThereChangedHere
           : b == Book::Unchanged ? EventChange::GoneThere : EventChange::GoneBoth;
  };
  const auto found = index.byUid.find(event.uid);
  if (found == index.byUid.end()) {
    // No file carries the UID, but the file of the old name may be there and unreadable. The event
    // then waits; treated as gone, it would have its slot blanked.
    const auto atFile = index.byFile.find(event.file);
    if (atFile != index.byFile.end() && atFile->second->kind == ItemKind::Unreadable)
      return {.change = EventChange::Unreadable, .item = atFile->second};
    return {.change = gone(book)};
  }
  const VdirEvent* item = found->second;
  // With the file as it was, only the book's side can have changed.
  if (item->unchanged) {
    const EventChange here = book == Book::Changed     ? EventChange::ChangedHere
                             : book == Book::Unchanged ? EventChange::Unchanged
                                                       : EventChange::BlankedHere;
    return {.change = here, .item = item};
  }
  if (item->kind != ItemKind::Slot || !HasText(*item)) {
    // Cancelled, or no longer an event the book holds: as good as gone.
    return {.change = gone(book), .item = item};
  }
  // A file velcal wrote that came back changed before a later run saw it as
  // written: vdirsyncer put the server's text over ours.
  const bool both = book == Book::Changed || (event.sent && book == Book::Unchanged);
  // A blank slot with a changed file counts as ChangedThere, even after a send, so the file's new
  // text fills the slot again instead of being joined to nothing.
  return {.change = both ? EventChange::ChangedBoth : EventChange::ChangedThere, .item = item};
}

// ---- 3. what each event of the last run becomes ----

Entry KnownEntry(const SyncedEvent& last) { return {.event = last, .fileSlotHash = last.slotHash}; }

namespace {

// The event waits: kept as the last run knew it, nothing written.
EventDecision Waiting(const SyncedEvent& last, const VdirEvent* item, Notes notes, SyncNote why) {
  notes.push_back(std::move(why));
  // The entry is built anew from `last`, dropping whatever was already changed in the caller's
  // copy: the plan is refused if a waiting event differs from the last state. The item stays
  // attached so that step 4 knows the file is answered for.
  return {.entry = {.event = last, .item = item, .fileSlotHash = last.slotHash, .waits = true}, .notes = std::move(notes)};
}

// Only ends the entry. With ownSlot unset the slot keeps its text, and with removeFile unset the
// file stays; callers set these where more must happen.
EventDecision Dropped(Entry entry, Notes notes = {}) {
  entry.alive = false;
  return {.entry = std::move(entry), .notes = std::move(notes)};
}

void NoteCancelled(Notes& notes, Place place, const VdirEvent& item, bool slotKept) {
  const std::string what = slotKept ? "the book keeps its text, changed here" : "taken out of the book";
  notes.push_back({NoteKind::Changed, PlaceText(place) + ": " + ShownName(item.file) + " was cancelled: " + what});
}

// The file's change alone: new text in place, or the event moved.
EventDecision TakeTheirs(Entry entry, const SyncedEvent& last, const Slot& here, const Slot& incoming, bool blankOld,
                         Notes notes, const BusyDays& busy) {
  const Place place = PlaceOf(last);
  const Place target{entry.item->day, entry.item->slot};
  if (target == place) {
    // Same place and same text: only other parts of the file changed. The entry takes the new file
    // hash and the book is not touched, so a busy day is no reason to wait.
    if (here.View() == incoming.View()) return {.entry = std::move(entry), .notes = std::move(notes)};
    if (busy(place.first)) return Waiting(last, entry.item, std::move(notes), DayBusyNote(place.first, last.file));
    return {.entry = std::move(entry), .ownSlot = incoming, .changesBook = true, .notes = std::move(notes)};
  }
  // A move writes two days, the one it leaves and the one it enters, so either being busy holds
  // back the whole move; half of it would lose or double the text.
  if (const auto day = busy.FirstOf({place.first, target.first}))
    return Waiting(last, entry.item, std::move(notes), DayBusyNote(*day, last.file));
  entry.event.day = target.first;
  entry.event.slot = target.second;
  std::optional<Slot> ownSlot;
  // An old slot that is already blank needs no write, so ownSlot stays unset. When set, it applies
  // to the place in `last`, not to the new place now in the entry.
  if (blankOld) ownSlot = BlankSlot();
  // changesBook stays false here because PutInto counts the move when it writes the target slot.
  return {.entry = std::move(entry),
          .ownSlot = ownSlot,
          .arrival = Arrival{.target = target, .text = incoming},
          .notes = std::move(notes)};
}

EventDecision TakeChanged(const SyncedEvent& last, const Classified& c, const Slot& here, const BusyDays& busy) {
  const VdirEvent& item = *c.item;
  Entry entry = KnownEntry(last);
  entry.item = &item;
  // The file no longer holds what the sync wrote, so the mark that makes a later change there a
  // conflict is cleared.
  entry.event.sent = false;
  entry.event.file = item.file;
  entry.event.fileHash = item.hash;
  const Slot incoming = SlotOf(item.text);
  // Step 6 compares this hash with that of the final slot. Taking the file's text leaves the two
  // equal and the file unwritten; a join makes them differ, and the file is rewritten with both
  // texts.
  entry.fileSlotHash = SlotHash(incoming);
  Notes notes;
  NoteTextTaken(notes, item, PlaceText({item.day, item.slot}));
  if (c.change == EventChange::ChangedThere)
    return TakeTheirs(std::move(entry), last, here, incoming, here.IsFilled(), std::move(notes), busy);
  const Place place = PlaceOf(last);
  // This test stands before the busy check: nothing has to be written, so the event need not wait.
  if (SlotHoldsText(here, incoming.View()))  // already both (a run redone)
    return {.entry = std::move(entry), .notes = std::move(notes)};
  if (busy(place.first)) return Waiting(last, &item, std::move(notes), DayBusyNote(place.first, last.file));
  // The event keeps its own slot even if the file also moved: "Smith" here and "Jones" there
  // become "Smith|Jones" at the old time, and step 6 moves the file's start back to it.
  const Slot joined = JoinedSlot(here, incoming);
  notes.push_back({NoteKind::Conflict, PlaceText(place) + ": changed on both sides: kept both as " + Shown(joined)});
  return {.entry = std::move(entry), .ownSlot = joined, .changesBook = true, .notes = std::move(notes)};
}

}  // namespace

// Turns the classified change into a decision without applying anything; Draft::Apply does that
// later. Only the cases that would change a slot ask whether its day is busy.
EventDecision DecideEvent(const SyncedEvent& last, const Classified& c, const Slot& here, const BusyDays& busy) {
  const Place place = PlaceOf(last);
  Entry entry = KnownEntry(last);
  entry.item = c.item;
  const bool cancelled = c.item != nullptr && c.item->kind == ItemKind::Cancelled;
  switch (c.change) {
    // Classify sets the item whenever it answers Unreadable, so reading its `why` needs no null
    // check.
    case EventChange::Unreadable:
      return Waiting(last, c.item, {},
                     {NoteKind::LeftAlone,
                      ShownName(last.file) + ": cannot be read now (" + c.item->why + "); left for the next sync"});
    case EventChange::Unchanged:
    case EventChange::ChangedHere:
      // The file was seen as the last run left it, so a later change there alone is no conflict.
      // If step 6 rewrites the file, it sets the mark again.
      entry.event.sent = false;
      return {.entry = std::move(entry)};  // a changed slot rewrites the file in step 6
    case EventChange::BlankedHere: {
      entry.event.sent = false;
      EventDecision gone = Dropped(std::move(entry));
      // Apply removes the file named by the entry's item, which was set above and moved along into
      // the decision. The slot is blank already, so no ownSlot is needed.
      gone.removeFile = true;
      return gone;
    }
    case EventChange::GoneThere: {
      // Blanking the slot is a write, so a busy day postpones it; the next run finds the same
      // state and decides again.
      if (busy(place.first)) return Waiting(last, c.item, {}, DayBusyNote(place.first, last.file));
      Notes notes;
      if (cancelled) NoteCancelled(notes, place, *c.item, /*slotKept=*/false);
      EventDecision gone = Dropped(std::move(entry), std::move(notes));
      gone.ownSlot = BlankSlot();
      gone.changesBook = true;
      return gone;
    }
    case EventChange::GoneThereChangedHere: {
      Notes notes;
      // Only a vanished file or a cancelled event is noted here; any other file still present is
      // looked at again in step 4.
      if (c.item == nullptr)
        notes.push_back({NoteKind::Changed, PlaceText(place) + ": deleted elsewhere but changed here: sent again"});
      else if (cancelled)
        NoteCancelled(notes, place, *c.item, /*slotKept=*/true);
      return Dropped(std::move(entry), std::move(notes));  // its text becomes a new event in step 5
    }
    case EventChange::GoneBoth:
      return Dropped(std::move(entry));
    case EventChange::ChangedThere:
    case EventChange::ChangedBoth:
      return TakeChanged(last, c, here, busy);
  }
  // Every enumerator returns inside the switch; this covers a value outside the enumeration.
  return {.entry = std::move(entry)};
}

EventDecision WaitingBehind(const SyncedEvent& last, EventDecision decided, Behind behind) {
  // Behind::Slot reads the arrival, so it may be given only for a decision that has one. The text
  // is built before `decided` gives up its notes.
  const std::string where = behind == Behind::Slot ? PlaceText(decided.arrival->target) + ": the slot's event waits"
                                                   : ShownName(decided.entry.event.file) + ": the event it held waits";
  return Waiting(last, decided.entry.item, std::move(decided.notes),
                 {NoteKind::Deferred, where + "; " + ShownName(last.file) + " left for the next sync"});
}

// ---- 3. repeating events: read-only, one entry per occurrence ----

namespace {

// Null when the UID has no file, when its file no longer repeats, or when its text is blank;
// DecideSeries then ends every occurrence of the series.
const VdirEvent* SeriesItem(const VdirIndex& index, const std::string& uid) {
  const auto found = index.byUid.find(uid);
  if (found == index.byUid.end() || found->second->kind != ItemKind::Recurring) return nullptr;
  return HasText(*found->second) ? found->second : nullptr;
}

// The occurrence's text goes from its slot if the book left it as it was.
OccurrenceDecision EndOccurrence(std::size_t index, Entry entry, const Slot& here, const BusyDays& busy, Notes& notes) {
  // `last` refers into `entry`, so it must not be used once the entry has been moved from.
  const SyncedEvent& last = entry.event;
  // A slot left out or changed here belongs to the book: only the entry ends and the text stays.
  // If no other event holds it, step 5 makes it a new event.
  if (!last.leftOut && SlotHash(here) == last.slotHash) {
    if (busy(last.day)) {
      notes.push_back(DayBusyNote(last.day, last.file));
      // The caller has changed nothing in entry.event yet, so the waiting entry still equals the
      // last state's event.
      entry.waits = true;
      return {.index = index, .entry = std::move(entry)};
    }
    entry.alive = false;
    return {.index = index, .entry = std::move(entry), .ownSlot = BlankSlot(), .changesBook = true};
  }
  entry.alive = false;
  return {.index = index, .entry = std::move(entry)};
}

}  // namespace

SeriesDecision DecideSeries(const std::string& uid, const std::vector<std::size_t>& occurrences, const SyncState& last,
                            const VdirIndex& vdir, const BookDays& book, const ical::ExpansionWindow& window,
                            const BusyDays& busy) {
  // Each known occurrence is compared with the series as read now: it ends, waits, is left to the
  // book or takes the new text. Occurrences new to the series are not handled here; PlaceSeries
  // adds them from `item` and `known`.
  SeriesDecision series{.item = SeriesItem(vdir, uid)};
  const VdirEvent* item = series.item;
  const auto file = vdir.byUid.find(uid);
  const VdirEvent* cancelled =
      file != vdir.byUid.end() && file->second->kind == ItemKind::Cancelled ? file->second : nullptr;
  if (cancelled != nullptr)
    series.notes.push_back({NoteKind::Changed, ShownName(cancelled->file) +
                                                   " was cancelled: its occurrences are taken out of the book "
                                                   "where it did not change them"});
  std::map<Place, const Occurrence*> now;
  if (item != nullptr)
    for (const Occurrence& o : item->occurrences) now[{o.day, o.slot}] = &o;
  bool textNoted = false;
  for (const std::size_t index : occurrences) {
    const SyncedEvent& was = last.events[index];
    const Place place = PlaceOf(was);
    const Slot here = book.SlotAt(place.first, place.second);
    Entry entry = KnownEntry(was);
    // Recorded even for an occurrence that ends or is left out, so PlaceSeries does not put it in
    // again as new.
    series.known.insert(place);
    const auto still = now.find(place);
    // Before the window, absence from `now` does not end an occurrence: with a window from 8
    // January, one missing on the 5th is kept, while one missing on the 12th ends.
    const bool past = place.first < window.first;
    if (item == nullptr || (still == now.end() && !past)) {
      entry.item = cancelled;  // its file is answered for, when cancelled
      series.occurrences.push_back(EndOccurrence(index, std::move(entry), here, busy, series.notes));
      continue;
    }
    entry.item = item;
    const bool fileChanged = item->hash != was.fileHash;
    // The series has one text for many occurrences, so its cut or replaced characters are noted
    // once, at the first occurrence that sees the new file.
    if (fileChanged && !textNoted) NoteTextTaken(series.notes, *item, ShownName(item->file));
    textNoted = textNoted || fileChanged;
    // Updated even where the book keeps its own text; otherwise each later run would see the same
    // file change and repeat its note.
    entry.event.fileHash = item->hash;
    OccurrenceDecision decision{.index = index, .entry = std::move(entry)};
    SyncedEvent& event = decision.entry.event;
    if (!was.leftOut) {
      if (!here.IsFilled()) {
        // Apply releases a left-out slot, so text typed there later can become an event of its
        // own.
        event.leftOut = true;  // blanked here: not put back
      } else if (SlotHash(here) != was.slotHash) {
        // Changed here: the book's text stays, and the series no longer changes it.
        if (fileChanged)
          series.notes.push_back({NoteKind::LeftAlone, PlaceText(place) + ": changed here, and " + ShownName(was.file) +
                                                           " repeats and is not written: the book keeps its text"});
      } else if (fileChanged && still != now.end() && TrimBlanks(here.View()) != still->second->text) {
        if (busy(place.first)) {
          series.notes.push_back(DayBusyNote(place.first, was.file));
          // Assigning the whole entry also restores the old file hash, so the next run sees the
          // series as changed again and retries.
          decision.entry = {.event = was, .item = item, .fileSlotHash = was.slotHash, .waits = true};
        } else {
          decision.ownSlot = SlotOf(still->second->text);
          // The hash must be set here, since step 6 fills in an occurrence's hash only while it is
          // 0. With the old hash kept, the next run would take the series' own text for a change
          // made in the book.
          event.slotHash = SlotHash(*decision.ownSlot);
          decision.changesBook = true;
        }
      }
    }
    series.occurrences.push_back(std::move(decision));
  }
  return series;
}

}  // namespace veltrano::sync::plan
