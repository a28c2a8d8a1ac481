// The plan is made in steps, each on what the steps before it returned:
//   1. IndexVdir: the vdir's files by UID and by name, a UID's second file
//      set apart, and what reading them left to say (steps 1 to 3 are in
//      event_decisions.cpp, where no step sees the slots this file changes).
//   2. Classify: every event of the last run, by what changed on each side
//      since (unchanged, changed here, changed there, on both sides, gone).
//   3. DecideEvent / DecideSeries: what that change does to the event's own
//      slot, to its file and to its entry in the next state, and where a moved
//      event goes.
//   4. Arrivals, in this order: moved events, a known series' new occurrences,
//      the vdir's new events (in file-name order); each is joined to what its
//      slot holds by then.
//   5. The filled slots no event holds become new events.
//   6. The files fall out of the slots as the plan leaves them.
//
// Invariants (those marked * are checked on every plan, before anything is
// written; a plan that breaks one is a fault of this file and is refused):
//   - Steps 2 and 3 read the book as read: each slot belongs to at most one
//     event of the last run (a state with two is refused as damaged), so no
//     event's own decision sees another's. Only arrivals see earlier changes.
//   - * An event that waits (a day it would write is being edited, or its file
//     cannot be read now) is kept in the next state exactly as the last run
//     knew it, and nothing is written for it. Only events the last run knew
//     can wait so; a new file that would write into a busy day is not taken
//     now, and the next run meets it as new again.
//   - What would land on the slot of an event that waits (a move, once every
//     decision is made; a new file) waits too: joined there, its own file
//     would be removed for a text that only an unwritten file would hold. So
//     does an event that would take the file of one that waits.
//   - * In the next state no two events that hold their slot share one, and no
//     two one-time events share a UID or a file.
//   - * No slot change falls on a day that a live copy edits. Each carries the
//     text the book held as read (the write checks it is still there).
//   - * Each file is written or removed at most once; a repeating event's
//     file is never written.
//   - Run again on the world it leaves, the plan changes nothing more: a text
//     a slot already holds is never joined to it again, and a slot that an
//     event holds gets no second event.
#include "sync/sync_plan.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "ical/event_rewrite.h"
#include "ical/slot_event.h"
#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "sync/event_decisions.h"
#include "text/quoted_input.h"

namespace veltrano::sync {
namespace {

using namespace plan;

// ---- 4 to 6: the slots as the plan leaves them ----

// The book as read with the plan's changes over it, and which entry (by its
// index among the plan's entries) holds each slot.
class Layout {
 public:
  explicit Layout(const BookDays& book) : book_(book) {}

  Slot At(Place place) const {
    const auto changed = changed_.find(place);
    return changed != changed_.end() ? changed->second : book_.SlotAt(place.first, place.second);
  }
  void Put(Place place, const Slot& slot) { changed_[place] = slot; }
  const std::map<Place, Slot>& Changed() const { return changed_; }

  std::optional<std::size_t> Holder(Place place) const {
    const auto held = holders_.find(place);
    return held != holders_.end() ? std::optional(held->second) : std::nullopt;
  }
  void Hold(Place place, std::size_t entry) { holders_[place] = entry; }
  // The slot is no longer `entry`'s (when it was).
  void Release(Place place, std::size_t entry) {
    const auto held = holders_.find(place);
    if (held != holders_.end() && held->second == entry) holders_.erase(held);
  }

 private:
  const BookDays& book_;
  std::map<Place, Slot> changed_;
  std::map<Place, std::size_t> holders_;
};

// The vdir's files that the events of the last run answer for (step 4 leaves
// them to those events).
struct Answered {
  std::set<const VdirEvent*> items{};    // as themselves, or as occurrences
  std::set<const VdirEvent*> series{};   // repeating events the last run knew, read now
  std::set<std::string> waitingFiles{};  // of one-time events that wait, whatever they hold now
};

Answered AnsweredFiles(const std::vector<Entry>& entries, std::set<const VdirEvent*> series) {
  Answered answered{.series = std::move(series)};
  for (const Entry& e : entries) {
    if (e.waits && !e.event.occurrence) answered.waitingFiles.insert(e.event.file);
    if (e.item == nullptr) continue;
    answered.items.insert(e.item);
    if (e.event.occurrence) answered.series.insert(e.item);
  }
  return answered;
}

// The file changes of the plan: each file once.
class FileWrites {
 public:
  void Write(const std::string& file, std::string content) {
    changes_.push_back({.file = file, .content = std::move(content)});
  }
  void Remove(const std::string& file) {
    if (removed_.insert(file).second) changes_.push_back({.file = file, .remove = true, .content = {}});
  }
  std::vector<FileChange> Take() { return std::move(changes_); }

 private:
  std::vector<FileChange> changes_;
  std::set<std::string> removed_;
};

// What the plan has decided so far: the entries of the next state, the slots
// and files, and what to tell the user.
class Draft {
 public:
  Draft(const PlanInput& input, VdirIndex index)
      : in_(input), vdir_(std::move(index)), busy_(input.dayInUse), layout_(input.book) {
    notes_ = std::move(vdir_.notes);
    for (const SyncedEvent& event : in_.last.events) {
      entries_.push_back(KnownEntry(event));
      if (!event.leftOut) layout_.Hold(PlaceOf(event), entries_.size() - 1);
    }
  }

  const VdirIndex& Vdir() const { return vdir_; }
  const BusyDays& Busy() const { return busy_; }
  const std::vector<Entry>& Entries() const { return entries_; }

  // Step 3's decision for the last state's event `index`; its arrival comes later.
  std::optional<Arrival> Apply(std::size_t index, EventDecision decision) {
    const Place was = PlaceOf(in_.last.events[index]);
    if (decision.ownSlot) layout_.Put(was, *decision.ownSlot);
    if (!decision.entry.alive || decision.arrival) layout_.Release(was, index);
    if (decision.removeFile && decision.entry.item != nullptr) files_.Remove(decision.entry.item->file);
    toBook_ += decision.changesBook;
    Say(std::move(decision.notes));
    entries_[index] = std::move(decision.entry);
    return decision.arrival;
  }

  void Apply(SeriesDecision& series) {
    for (OccurrenceDecision& o : series.occurrences) {
      const Place place = PlaceOf(in_.last.events[o.index]);
      if (o.ownSlot) layout_.Put(place, *o.ownSlot);
      if (!o.entry.alive || o.entry.event.leftOut) layout_.Release(place, o.index);
      toBook_ += o.changesBook;
      entries_[o.index] = std::move(o.entry);
    }
    Say(std::move(series.notes));
  }

  // Event `index` goes to `target`: alone into a blank slot, joined to the text
  // of a slot no event holds (and holding it), or joined into the event that holds it.
  void PutInto(std::size_t index, const Arrival& arrival) {
    const Slot there = layout_.At(arrival.target);
    if (!SlotHoldsText(there, arrival.text.View())) {
      const Slot joined = JoinedSlot(there, arrival.text);
      layout_.Put(arrival.target, joined);
      ++toBook_;
      if (there.IsFilled())
        Say({NoteKind::Joined, PlaceText(arrival.target) + ": joined to what the slot held: " + Shown(joined)});
    }
    const std::optional<std::size_t> held = layout_.Holder(arrival.target);
    if (held && *held != index) {
      Entry& holder = entries_[*held];
      if (!holder.event.occurrence) {
        Drop(index, /*removeFile=*/true);  // its text lives on in the other event's file
        return;
      }
      // A repeating event's file is never written: the arriving event keeps
      // the joined text in its own, and the occurrence leaves the slot to it.
      holder.event.leftOut = true;
    }
    layout_.Hold(arrival.target, index);
  }

  // The occurrences not yet known go into their slots where those are blank.
  void PlaceSeries(const VdirEvent& item, const std::set<Place>& known) {
    int taken = 0;
    for (const Occurrence& o : item.occurrences) {
      const Place place{o.day, o.slot};
      if (known.count(place)) continue;
      if (busy_(o.day)) {
        Say(DayBusyNote(o.day, item.file));
        continue;
      }
      entries_.push_back({.event = {.uid = item.uid, .file = item.file, .day = o.day, .slot = o.slot,
                                    .fileHash = item.hash, .occurrence = true},
                          .item = &item});
      const std::size_t index = entries_.size() - 1;
      const Slot slot = layout_.At(place);
      const bool ours = !layout_.Holder(place);
      if (ours && !slot.IsFilled()) {
        layout_.Put(place, SlotOf(o.text));
        ++toBook_;
      } else if (!ours || !SlotHoldsText(slot, o.text)) {
        entries_[index].event.leftOut = true;
        ++taken;
        continue;
      }
      layout_.Hold(place, index);
    }
    if (taken > 0)
      Say({NoteKind::LeftAlone, ShownName(item.file) + ": " + std::to_string(taken) +
                                    " occurrence(s) not put in: their slots hold other text"});
    if (item.outsideOccurrences > 0)
      Say({NoteKind::LeftAlone, ShownName(item.file) + ": " + std::to_string(item.outsideOccurrences) +
                                    " occurrence(s) outside " + SlotSpanText() + " left out"});
  }

  // A file of the vdir that no event of the last run answered for.
  void PlaceIncoming(const VdirEvent& item, const Answered& answered) {
    if (item.unchanged || vdir_.secondFiles.count(&item)) return;
    if (answered.waitingFiles.count(item.file)) return;  // another event now, in the file of one that waits: said there
    if (item.kind == ItemKind::Recurring && HasText(item)) {
      if (answered.series.count(&item)) return;
      Notes notes;
      NoteTextTaken(notes, item, ShownName(item.file));
      Say(std::move(notes));
      PlaceSeries(item, {});
      return;
    }
    if (item.kind == ItemKind::Cancelled && answered.items.count(&item)) return;  // said where its slot was decided
    const bool usable = item.kind == ItemKind::Slot && HasText(item);
    if (!usable && item.kind != ItemKind::Unreadable) {
      const std::string why = item.kind == ItemKind::Slot ? "it has no text" : item.why;
      Say({NoteKind::LeftAlone, ShownName(item.file) + ": left alone: " + why});
      return;
    }
    if (answered.items.count(&item)) return;
    if (!usable) {
      Say({NoteKind::LeftAlone, ShownName(item.file) + ": left alone: " + item.why});
      return;
    }
    const Place target{item.day, item.slot};
    if (const auto held = layout_.Holder(target); held && entries_[*held].waits) {
      Say({NoteKind::Deferred, PlaceText(target) + ": the slot's event waits; " + ShownName(item.file) +
                                   " left for the next sync"});
      return;
    }
    if (busy_(target.first)) {
      Say({NoteKind::Deferred, PlaceText(target) + ": the day is being edited in another copy; " + ShownName(item.file) +
                                   " left for the next sync"});
      return;
    }
    const Slot incoming = SlotOf(item.text);
    entries_.push_back({.event = {.uid = item.uid, .file = item.file, .day = item.day, .slot = item.slot,
                                  .fileHash = item.hash},
                        .item = &item,
                        .fileSlotHash = SlotHash(incoming)});
    Notes notes;
    NoteTextTaken(notes, item, PlaceText(target));
    Say(std::move(notes));
    PutInto(entries_.size() - 1, {.target = target, .text = incoming});
  }

  // Step 5: the filled slots no event holds yet.
  void TrackNewSlots() {
    std::set<Place> places;
    for (const auto& [place, slot] : in_.book.Slots()) places.insert(place);
    for (const auto& [place, slot] : layout_.Changed()) places.insert(place);
    for (const Place& place : places) {
      if (layout_.Holder(place) || !layout_.At(place).IsFilled()) continue;
      const std::string uid = FreshUid(ical::EventUid(in_.directoryId, place.first, place.second));
      entries_.push_back({.event = {.uid = uid, .file = uid + std::string(ical::kItemExtension), .day = place.first,
                                    .slot = place.second},
                          .needsFile = true});
      layout_.Hold(place, entries_.size() - 1);
      vdir_.uids.insert(uid);
      vdir_.files.insert(entries_.back().event.file);
    }
  }

  // Step 6.
  void WriteFiles() {
    for (Entry& e : entries_) {
      if (!e.alive || e.waits) continue;
      const Slot slot = layout_.At(PlaceOf(e.event));
      if (e.event.occurrence) {
        // The text the series put there, so that a change here stays told apart.
        if (!e.event.leftOut && e.event.slotHash == 0) e.event.slotHash = SlotHash(slot);
        continue;  // its file is never written
      }
      e.event.slotHash = SlotHash(slot);
      if (!e.needsFile && e.fileSlotHash == e.event.slotHash && !FileElsewhere(e)) continue;
      const std::string content = FileContent(e, slot);
      e.event.fileHash = ContentHash(content);
      e.event.sent = true;
      files_.Write(e.event.file, content);
    }
  }

  SyncPlan Finish() {
    SyncPlan plan;
    for (const auto& [place, slot] : layout_.Changed()) {
      const Slot before = in_.book.SlotAt(place.first, place.second);
      if (before.View() != slot.View())
        plan.slotChanges.push_back({.day = place.first, .slot = place.second, .before = before, .after = slot});
    }
    plan.fileChanges = files_.Take();
    plan.next.directoryId = in_.directoryId;
    for (const Entry& e : entries_)
      if (e.alive) plan.next.events.push_back(e.event);
    std::sort(plan.next.events.begin(), plan.next.events.end(), [](const SyncedEvent& a, const SyncedEvent& b) {
      return std::tie(a.day, a.slot, a.uid) < std::tie(b.day, b.slot, b.uid);
    });
    plan.notes = std::move(notes_);
    plan.toBook = toBook_;
    plan.toVdir = static_cast<int>(plan.fileChanges.size());
    CheckWaiting();
    return plan;
  }

 private:
  void Drop(std::size_t index, bool removeFile) {
    Entry& e = entries_[index];
    e.alive = false;
    layout_.Release(PlaceOf(e.event), index);
    if (removeFile && e.item != nullptr) files_.Remove(e.item->file);
  }

  void Say(SyncNote note) { notes_.push_back(std::move(note)); }
  void Say(Notes notes) {
    notes_.insert(notes_.end(), std::make_move_iterator(notes.begin()), std::make_move_iterator(notes.end()));
  }

  // The slot's own UID, unless an event moved there from elsewhere holds it.
  std::string FreshUid(const std::string& base) const {
    std::string uid = base;
    for (int n = 2; vdir_.uids.count(uid) || vdir_.files.count(uid + std::string(ical::kItemExtension)); ++n)
      uid = base + "-" + std::to_string(n);
    return uid;
  }

  // Its file says another time than the slot it is kept in (a conflict kept it here).
  static bool FileElsewhere(const Entry& e) {
    return e.item != nullptr && !e.item->unchanged && (e.item->day != e.event.day || e.item->slot != e.event.slot);
  }

  // A file that is there keeps all it holds but its text (a start off the
  // quarter-hour grid, a description, alarms), its start moved to the slot it
  // is kept in when it says another; a new one is written whole.
  std::string FileContent(const Entry& e, const Slot& slot) const {
    const std::string summary = ical::SlotTextToUtf8(slot.View());
    if (e.item != nullptr) {
      ical::EventRewrite change{.summary = summary, .stamp = in_.stamp, .moveTo = std::nullopt};
      if (FileElsewhere(e)) change.moveTo = ical::SlotPlace{.day = e.event.day, .slot = e.event.slot};
      if (auto kept = ical::RewrittenEvent(e.item->content, e.event.uid, change)) return *kept;
    }
    return ical::CalendarOfOneEvent({.day = e.event.day, .slot = e.event.slot, .summary = summary}, e.event.uid,
                                    in_.stamp);
  }

  // An entry that waits is the last run's event as it was.
  void CheckWaiting() const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].waits) continue;
      if (i >= in_.last.events.size() || !entries_[i].alive || entries_[i].event != in_.last.events[i])
        throw PlanFault("an event that waits is not kept as the last run knew it: " + ShownName(entries_[i].event.file));
    }
  }

  const PlanInput& in_;
  VdirIndex vdir_;
  BusyDays busy_;
  std::vector<Entry> entries_;  // the last state's events first, at their indexes there
  Layout layout_;
  FileWrites files_;
  Notes notes_;
  int toBook_ = 0;  // events that changed a slot
};

// The checks that hold for every plan, made before anything is written.
void CheckPlan(const SyncPlan& plan, const BusyDays& busy) {
  for (const SlotChange& change : plan.slotChanges)
    if (busy(change.day)) throw PlanFault("a slot change on a day being edited: " + PlaceText({change.day, change.slot}));
  std::set<std::string> files, seriesFiles;
  for (const FileChange& change : plan.fileChanges)
    if (!files.insert(change.file).second) throw PlanFault(ShownName(change.file) + " is written or removed twice");
  std::set<Place> held;
  std::set<std::string> uids, singleFiles;
  for (const SyncedEvent& e : plan.next.events) {
    if (!e.leftOut && !held.insert(PlaceOf(e)).second)
      throw PlanFault("two events hold " + PlaceText(PlaceOf(e)));
    if (e.occurrence) {
      seriesFiles.insert(e.file);
    } else if (!uids.insert(e.uid).second || !singleFiles.insert(e.file).second) {
      throw PlanFault("two events share the UID or file of " + ShownName(e.file));
    }
  }
  for (const FileChange& change : plan.fileChanges)
    if (!change.remove && seriesFiles.count(change.file))
      throw PlanFault(ShownName(change.file) + " repeats and is written");
}

// What would take the slot or the file of an event that waits waits too, and
// so on: the slot and the file of one that waits are still its own.
void WaitBehindWaiting(const std::vector<SyncedEvent>& last,
                       std::vector<std::pair<std::size_t, EventDecision>>& decided) {
  std::set<Place> places;
  std::set<std::string> files;
  const auto keep = [&](std::size_t i) {
    const bool newPlace = places.insert(PlaceOf(last[i])).second;
    return files.insert(last[i].file).second || newPlace;
  };
  for (const auto& [i, decision] : decided)
    if (decision.entry.waits) keep(i);
  for (bool more = true; more;) {
    more = false;
    for (auto& [i, decision] : decided) {
      if (decision.entry.waits || !decision.entry.alive) continue;
      const bool ontoSlot = decision.arrival && places.count(decision.arrival->target);
      const bool intoFile = decision.entry.event.file != last[i].file && files.count(decision.entry.event.file);
      if (!ontoSlot && !intoFile) continue;
      decision = WaitingBehind(last[i], std::move(decision), ontoSlot ? Behind::Slot : Behind::File);
      more = keep(i) || more;
    }
  }
}

SyncPlan MakePlan(const PlanInput& input) {
  Draft draft(input, IndexVdir(input.last, input.vdir));
  const std::vector<SyncedEvent>& last = input.last.events;

  std::vector<std::pair<std::size_t, EventDecision>> decided;
  std::map<std::string, std::vector<std::size_t>> series;
  for (std::size_t i = 0; i < last.size(); ++i) {
    if (last[i].occurrence) {
      series[last[i].uid].push_back(i);
      continue;
    }
    const Slot here = input.book.SlotAt(last[i].day, last[i].slot);
    const Classified change = Classify(last[i], draft.Vdir(), here);
    decided.emplace_back(i, DecideEvent(last[i], change, here, draft.Busy()));
  }
  WaitBehindWaiting(last, decided);
  std::vector<std::pair<std::size_t, Arrival>> moves;
  for (auto& [i, decision] : decided)
    if (auto arrival = draft.Apply(i, std::move(decision))) moves.emplace_back(i, *arrival);
  std::vector<SeriesDecision> seriesRead;
  std::set<const VdirEvent*> seriesItems;
  for (const auto& [uid, occurrences] : series) {
    SeriesDecision decided =
        DecideSeries(uid, occurrences, input.last, draft.Vdir(), input.book, input.window, draft.Busy());
    draft.Apply(decided);
    if (decided.item != nullptr) {
      seriesItems.insert(decided.item);
      seriesRead.push_back(std::move(decided));
    }
  }

  for (const auto& [index, arrival] : moves) draft.PutInto(index, arrival);
  for (const SeriesDecision& s : seriesRead) draft.PlaceSeries(*s.item, s.known);
  const Answered answered = AnsweredFiles(draft.Entries(), std::move(seriesItems));
  for (const VdirEvent& item : input.vdir) draft.PlaceIncoming(item, answered);
  draft.TrackNewSlots();
  draft.WriteFiles();
  SyncPlan plan = draft.Finish();
  CheckPlan(plan, draft.Busy());
  return plan;
}

}  // namespace

SyncPlan PlanSync(const PlanInput& input) { return MakePlan(input); }

}  // namespace veltrano::sync
