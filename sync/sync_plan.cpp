// The planner keeps a model of the slots as the plan leaves them (the book as
// read, with the plan's changes over it) and of which event each slot belongs
// to; every decision reads and changes that model, so later decisions see the
// earlier ones. The slot writes and file writes fall out of the model at the end.
#include "sync/sync_plan.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "ical/event_rewrite.h"
#include "ical/slot_event.h"
#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "sync/slot_join.h"
#include "text/quoted_input.h"
#include "text/trim.h"

namespace veltrano::sync {
namespace {

using Place = std::pair<DayNumber, SlotIndex>;

Slot SlotOf(std::string_view text) {
  Slot slot;
  slot.Assign(text);
  return slot;
}

Slot BlankSlot() { return SlotOf(""); }

std::uint64_t SlotHash(const Slot& slot) { return ContentHash(slot.View()); }

std::string PlaceText(Place place) { return IsoDate(place.first) + " " + SlotClockText(place.second); }

std::string Shown(const Slot& slot) {
  return std::string("\"").append(ical::SlotTextToUtf8(slot.View())).append("\"");
}

// One event the plan keeps track of.
struct Tracked {
  SyncedEvent event;
  const VdirEvent* item = nullptr;  // its file as read this run, if any
  std::uint64_t fileSlotHash = 0;   // the slot bytes its file stands for
  bool needsFile = false;           // no file yet
  bool alive = true;
  bool deferred = false;            // left exactly as the last run knew it
};

enum class BookSide { Unchanged, Changed, Blank };
enum class VdirSide { Unchanged, Changed, Gone, Unusable, Unreadable };

class Planner {
 public:
  explicit Planner(const PlanInput& input) : in_(input) {}

  SyncPlan Run() {
    IndexVdir();
    std::map<std::string, std::vector<std::size_t>> series;
    for (const SyncedEvent& event : in_.last.events) {
      tracked_.push_back({event, nullptr, event.slotHash});
      if (!event.leftOut) owner_[{event.day, event.slot}] = tracked_.size() - 1;
      if (event.occurrence) series[event.uid].push_back(tracked_.size() - 1);
    }
    for (std::size_t i = 0; i < in_.last.events.size(); ++i)
      if (!in_.last.events[i].occurrence) Decide(i);
    for (const auto& [uid, occurrences] : series) DecideSeries(uid, occurrences);
    NoteHandledFiles();
    for (const VdirEvent& item : in_.vdir) PlaceIncoming(item);
    TrackNewSlots();
    WriteFiles();
    return Finish();
  }

 private:
  // ---- what is there ----

  void IndexVdir() {
    for (const VdirEvent& item : in_.vdir) {
      if (!item.unchanged && !item.notes.empty() && !ReadBefore(item)) {
        for (const std::string& note : item.notes) Note(NoteKind::LeftAlone, ShownName(item.file) + ": " + note);
      }
      usedFiles_.insert(item.file);
      byFile_[item.file] = &item;
      if (item.uid.empty()) continue;
      usedUids_.insert(item.uid);
      auto [at, fresh] = byUid_.emplace(item.uid, &item);
      if (fresh) continue;
      // Two files, one UID: the one the state knows counts, the other is left.
      const bool stateKnowsThis = std::any_of(in_.last.events.begin(), in_.last.events.end(),
                                              [&](const SyncedEvent& e) { return e.file == item.file; });
      const VdirEvent* left = stateKnowsThis ? at->second : &item;
      if (stateKnowsThis) at->second = &item;
      duplicates_.insert(left);
      Note(NoteKind::LeftAlone,
           ShownName(left->file) + ": left alone: another file holds the same UID " + ShownName(item.uid));
    }
    for (const SyncedEvent& event : in_.last.events) usedUids_.insert(event.uid);
  }

  // The same bytes were read by the last run, which said what they lack.
  bool ReadBefore(const VdirEvent& item) const {
    return std::any_of(in_.last.events.begin(), in_.last.events.end(), [&](const SyncedEvent& e) {
      return e.file == item.file && e.fileHash == item.hash;
    });
  }

  Slot Current(Place place) const {
    const auto changed = model_.find(place);
    return changed != model_.end() ? changed->second : in_.book.SlotAt(place.first, place.second);
  }
  void Set(Place place, const Slot& slot) { model_[place] = slot; }

  bool InUse(DayNumber day) {
    const auto known = inUse_.find(day);
    if (known != inUse_.end()) return known->second;
    return inUse_[day] = in_.dayInUse && in_.dayInUse(day);
  }

  void Note(NoteKind kind, std::string text) { notes_.push_back({kind, std::move(text)}); }

  // What the book's code page and width made of a file's text, said once for
  // each reading of the file that changes the book.
  void NoteTextTaken(const VdirEvent& item, const std::string& where) {
    if (item.substituted) Note(NoteKind::Changed, where + ": a character the code page lacks became ?");
    if (item.cut) {
      Note(NoteKind::Changed, where + ": the text was cut at " + std::to_string(kSlotWidth) + " characters");
    }
  }

  // ---- the events the last run knew ----

  VdirSide SideOf(Tracked& t) {
    const auto found = byUid_.find(t.event.uid);
    if (found == byUid_.end()) {
      const auto atFile = byFile_.find(t.event.file);
      if (atFile != byFile_.end() && atFile->second->kind == ItemKind::Unreadable) {
        t.item = atFile->second;
        return VdirSide::Unreadable;
      }
      return VdirSide::Gone;
    }
    t.item = found->second;
    if (t.item->unchanged) return VdirSide::Unchanged;
    if (t.item->kind != ItemKind::Slot || TrimBlanks(t.item->text).empty()) return VdirSide::Unusable;
    return VdirSide::Changed;
  }

  BookSide BookSideOf(const Tracked& t) const {
    const Slot slot = Current({t.event.day, t.event.slot});
    if (!slot.IsFilled()) return BookSide::Blank;
    return SlotHash(slot) == t.event.slotHash ? BookSide::Unchanged : BookSide::Changed;
  }

  void Decide(std::size_t index) {
    Tracked& t = tracked_[index];
    const Place place{t.event.day, t.event.slot};
    const VdirSide vdir = SideOf(t);
    const BookSide book = BookSideOf(t);
    switch (vdir) {
      case VdirSide::Unreadable:
        Note(NoteKind::LeftAlone,
             ShownName(t.event.file) + ": cannot be read now (" + t.item->why + "); left for the next sync");
        t.deferred = true;
        return;
      case VdirSide::Unchanged:
        t.event.sent = false;
        if (book == BookSide::Blank) Drop(index, /*removeFile=*/true);
        return;  // a changed slot rewrites the file at the end
      case VdirSide::Gone:
        if (book == BookSide::Changed) {
          Note(NoteKind::Changed, PlaceText(place) + ": deleted elsewhere but changed here: sent again");
          Drop(index, false);
        } else if (book == BookSide::Unchanged) {
          if (Defer(index, {place.first})) return;
          Set(place, BlankSlot());
          ++toBook_;
          Drop(index, false);
        } else {
          Drop(index, false);
        }
        return;
      case VdirSide::Unusable:
        if (book == BookSide::Unchanged) {
          if (Defer(index, {place.first})) return;
          Set(place, BlankSlot());
          ++toBook_;
        }
        if (t.item->kind == ItemKind::Cancelled) NoteCancelled(place, *t.item, book);
        Drop(index, false);
        return;
      case VdirSide::Changed:
        DecideChanged(index, book);
        return;
    }
  }

  void NoteCancelled(Place place, const VdirEvent& item, BookSide book) {
    if (book == BookSide::Blank) return;  // nothing of it is left to take out
    const std::string what = book == BookSide::Unchanged ? "taken out of the book" : "the book keeps its text, changed here";
    Note(NoteKind::Changed, PlaceText(place) + ": " + ShownName(item.file) + " was cancelled: " + what);
  }

  void DecideChanged(std::size_t index, BookSide book) {
    Tracked& t = tracked_[index];
    const Place place{t.event.day, t.event.slot};
    const Place target{t.item->day, t.item->slot};
    const Slot incoming = SlotOf(t.item->text);
    const bool bothChanged = book == BookSide::Changed || (t.event.sent && book == BookSide::Unchanged);
    t.event.sent = false;
    t.event.file = t.item->file;
    t.event.fileHash = t.item->hash;
    t.fileSlotHash = SlotHash(incoming);
    NoteTextTaken(*t.item, PlaceText(target));
    if (!bothChanged) {
      MoveOrRetext(index, place, target, incoming, book == BookSide::Unchanged);
      return;
    }
    const Slot here = Current(place);
    if (SlotHoldsText(here.View(), incoming.View())) return;  // already both (a run redone)
    if (Defer(index, {place.first})) return;
    const Slot joined = SlotOf(JoinTexts(here.View(), incoming.View()));
    Set(place, joined);
    ++toBook_;
    Note(NoteKind::Conflict, PlaceText(place) + ": changed on both sides: kept both as " + Shown(joined));
  }

  // The vdir's change alone: new text in place, or the event moved to `target`.
  void MoveOrRetext(std::size_t index, Place place, Place target, const Slot& incoming, bool blankOld) {
    Tracked& t = tracked_[index];
    if (target == place) {
      if (Current(place).View() == incoming.View()) return;
      if (Defer(index, {place.first})) return;
      Set(place, incoming);
      ++toBook_;
      return;
    }
    if (Defer(index, {place.first, target.first})) return;
    if (owner_.count(place) && owner_[place] == index) owner_.erase(place);
    if (blankOld) Set(place, BlankSlot());
    t.event.day = target.first;
    t.event.slot = target.second;
    PutInto(index, target, incoming);
  }

  // Event `index` goes to `target`: alone into a blank slot, joined to the text
  // of a slot no event owns (and owning it), or joined into the event that owns it.
  void PutInto(std::size_t index, Place target, const Slot& incoming) {
    const Slot there = Current(target);
    const auto owned = owner_.find(target);
    if (!SlotHoldsText(there.View(), incoming.View())) {
      const Slot joined = SlotOf(JoinTexts(there.View(), incoming.View()));
      Set(target, joined);
      ++toBook_;
      if (there.IsFilled()) Note(NoteKind::Joined, PlaceText(target) + ": joined to what the slot held: " + Shown(joined));
    }
    if (owned != owner_.end() && owned->second != index) {
      Drop(index, /*removeFile=*/true);  // its text lives on in the other event
      return;
    }
    owner_[target] = index;
  }

  // Whether the event must wait because a day it would write is being edited.
  bool Defer(std::size_t index, std::initializer_list<DayNumber> days) {
    for (const DayNumber day : days) {
      if (!InUse(day)) continue;
      Tracked& t = tracked_[index];
      t.event = in_.last.events[index];
      t.deferred = true;
      Note(NoteKind::Deferred, IsoDate(day) + ": the day is being edited in another copy; " + ShownName(t.event.file) +
                                   " left for the next sync");
      return true;
    }
    return false;
  }

  void Drop(std::size_t index, bool removeFile) {
    Tracked& t = tracked_[index];
    t.alive = false;
    const Place place{t.event.day, t.event.slot};
    const auto owned = owner_.find(place);
    if (owned != owner_.end() && owned->second == index) owner_.erase(owned);
    if (removeFile && t.item != nullptr) Remove(t.item->file);
  }

  void Remove(const std::string& file) {
    if (!removals_.insert(file).second) return;
    fileChanges_.push_back({file, true, {}});
    ++toVdir_;
  }

  // ---- events from outside ----

  void PlaceIncoming(const VdirEvent& item) {
    if (item.unchanged || duplicates_.count(&item)) return;
    if (item.kind == ItemKind::Recurring && !TrimBlanks(item.text).empty()) {
      if (HandledAsSeries(item)) return;
      NoteTextTaken(item, ShownName(item.file));
      PlaceSeries(item, {});
      return;
    }
    if (item.kind == ItemKind::Cancelled && Handled(item)) return;  // said where its slot was decided
    const bool usable = item.kind == ItemKind::Slot && !TrimBlanks(item.text).empty();
    if (!usable && item.kind != ItemKind::Unreadable) {
      const std::string why = item.kind == ItemKind::Slot ? "it has no text" : item.why;
      Note(NoteKind::LeftAlone, ShownName(item.file) + ": left alone: " + why);
      return;
    }
    if (Handled(item)) return;
    if (!usable) {
      Note(NoteKind::LeftAlone, ShownName(item.file) + ": left alone: " + item.why);
      return;
    }
    const Place target{item.day, item.slot};
    if (InUse(target.first)) {
      Note(NoteKind::Deferred, PlaceText(target) + ": the day is being edited in another copy; " +
                                   ShownName(item.file) + " left for the next sync");
      return;
    }
    SyncedEvent event{item.uid, item.file, item.day, item.slot, 0, item.hash, false};
    const Slot incoming = SlotOf(item.text);
    tracked_.push_back({event, &item, SlotHash(incoming)});
    NoteTextTaken(item, PlaceText(target));
    PutInto(tracked_.size() - 1, target, incoming);
  }

  // The files that the events of the last run answered for, as themselves or
  // as occurrences of a repeating event.
  void NoteHandledFiles() {
    for (const Tracked& t : tracked_) {
      if (t.item == nullptr) continue;
      handled_.insert(t.item);
      if (t.event.occurrence) handledAsSeries_.insert(t.item);
    }
  }
  bool Handled(const VdirEvent& item) const { return handled_.count(&item) > 0; }

  // ---- repeating events: read-only, one entry per occurrence ----

  bool HandledAsSeries(const VdirEvent& item) const { return handledAsSeries_.count(&item) > 0; }

  const VdirEvent* SeriesItem(const std::string& uid) const {
    const auto found = byUid_.find(uid);
    if (found == byUid_.end() || found->second->kind != ItemKind::Recurring) return nullptr;
    return TrimBlanks(found->second->text).empty() ? nullptr : found->second;
  }

  void DecideSeries(const std::string& uid, const std::vector<std::size_t>& occurrences) {
    const VdirEvent* item = SeriesItem(uid);
    const auto file = byUid_.find(uid);
    const VdirEvent* cancelled =
        file != byUid_.end() && file->second->kind == ItemKind::Cancelled ? file->second : nullptr;
    if (cancelled != nullptr)
      Note(NoteKind::Changed, ShownName(cancelled->file) + " was cancelled: its occurrences are taken out of the book "
                                                "where it did not change them");
    std::map<Place, const Occurrence*> now;
    if (item != nullptr)
      for (const Occurrence& o : item->occurrences) now[{o.day, o.slot}] = &o;
    std::set<Place> known;
    bool textNoted = false;
    for (const std::size_t index : occurrences) {
      Tracked& t = tracked_[index];
      const Place place{t.event.day, t.event.slot};
      known.insert(place);
      const auto still = now.find(place);
      const bool past = place.first < in_.window.first;
      if (item == nullptr || (still == now.end() && !past)) {
        if (cancelled != nullptr) t.item = cancelled;  // its file is answered for
        EndOccurrence(index);  // the event, or this occurrence of it, is gone
        continue;
      }
      t.item = item;
      const bool fileChanged = item->hash != t.event.fileHash;
      if (fileChanged && !textNoted) NoteTextTaken(*item, item->file);
      textNoted = textNoted || fileChanged;
      t.event.fileHash = item->hash;
      if (t.event.leftOut) continue;
      const Slot slot = Current(place);
      if (!slot.IsFilled()) {
        LeaveOut(index);  // blanked here: not put back
      } else if (SlotHash(slot) != t.event.slotHash) {
        // Changed here: the book's text stays, and the series no longer changes it.
        if (fileChanged)
          Note(NoteKind::LeftAlone, PlaceText(place) + ": changed here, and " + ShownName(t.event.file) +
                                        " repeats and is not written: the book keeps its text");
      } else if (fileChanged && still != now.end() && TrimBlanks(slot.View()) != still->second->text) {
        if (Defer(index, {place.first})) continue;
        Set(place, SlotOf(still->second->text));
        t.event.slotHash = SlotHash(SlotOf(still->second->text));
        ++toBook_;
      }
    }
    if (item != nullptr) PlaceSeries(*item, known);
  }

  // The occurrence's text goes from its slot if the book left it as it was.
  void EndOccurrence(std::size_t index) {
    Tracked& t = tracked_[index];
    const Place place{t.event.day, t.event.slot};
    if (!t.event.leftOut && SlotHash(Current(place)) == t.event.slotHash) {
      if (Defer(index, {place.first})) return;
      Set(place, BlankSlot());
      ++toBook_;
    }
    Drop(index, false);
  }

  void LeaveOut(std::size_t index) {
    Tracked& t = tracked_[index];
    t.event.leftOut = true;
    const auto owned = owner_.find({t.event.day, t.event.slot});
    if (owned != owner_.end() && owned->second == index) owner_.erase(owned);
  }

  // The occurrences not yet known go into their slots where those are blank.
  void PlaceSeries(const VdirEvent& item, const std::set<Place>& known) {
    int taken = 0;
    for (const Occurrence& o : item.occurrences) {
      const Place place{o.day, o.slot};
      if (known.count(place)) continue;
      if (InUse(o.day)) {
        Note(NoteKind::Deferred, IsoDate(o.day) + ": the day is being edited in another copy; " + ShownName(item.file) +
                                     " left for the next sync");
        continue;
      }
      SyncedEvent event{item.uid, item.file, o.day, o.slot, 0, item.hash};
      event.occurrence = true;
      tracked_.push_back({event, &item, 0});
      const std::size_t index = tracked_.size() - 1;
      const Slot slot = Current(place);
      const bool ours = !owner_.count(place);
      if (ours && !slot.IsFilled()) {
        Set(place, SlotOf(o.text));
        ++toBook_;
      } else if (!ours || !SlotHoldsText(slot.View(), o.text)) {
        tracked_[index].event.leftOut = true;
        ++taken;
        continue;
      }
      owner_[place] = index;
    }
    if (taken > 0)
      Note(NoteKind::LeftAlone, ShownName(item.file) + ": " + std::to_string(taken) +
                                    " occurrence(s) not put in: their slots hold other text");
    if (item.outsideOccurrences > 0)
      Note(NoteKind::LeftAlone, ShownName(item.file) + ": " + std::to_string(item.outsideOccurrences) +
                                    " occurrence(s) outside " + SlotSpanText() + " left out");
  }

  // ---- slots filled in vl.dat that no event holds yet ----

  void TrackNewSlots() {
    std::set<Place> places;
    for (const auto& [place, slot] : in_.book.Slots()) places.insert(place);
    for (const auto& [place, slot] : model_) places.insert(place);
    for (const Place& place : places) {
      if (owner_.count(place) || !Current(place).IsFilled()) continue;
      const std::string uid = FreshUid(ical::EventUid(in_.directoryId, place.first, place.second));
      SyncedEvent event{uid, uid + std::string(ical::kItemExtension), place.first, place.second, 0, 0, false};
      tracked_.push_back({event, nullptr, 0, /*needsFile=*/true});
      owner_[place] = tracked_.size() - 1;
      usedUids_.insert(uid);
      usedFiles_.insert(event.file);
    }
  }

  // The slot's own UID, unless an event moved there from elsewhere holds it.
  std::string FreshUid(const std::string& base) const {
    std::string uid = base;
    for (int n = 2; usedUids_.count(uid) || usedFiles_.count(uid + std::string(ical::kItemExtension)); ++n)
      uid = base + "-" + std::to_string(n);
    return uid;
  }

  // ---- the files ----

  void WriteFiles() {
    for (Tracked& t : tracked_) {
      if (!t.alive || t.deferred) continue;
      const Place place{t.event.day, t.event.slot};
      const Slot slot = Current(place);
      if (t.event.occurrence) {
        // The text the series put there, so that a change here stays told apart.
        if (!t.event.leftOut && t.event.slotHash == 0) t.event.slotHash = SlotHash(slot);
        continue;  // its file is never written
      }
      t.event.slotHash = SlotHash(slot);
      if (!t.needsFile && t.fileSlotHash == t.event.slotHash && !FileElsewhere(t)) continue;
      const std::string content = FileContent(t, slot);
      fileChanges_.push_back({t.event.file, false, content});
      ++toVdir_;
      t.event.fileHash = ContentHash(content);
      t.event.sent = true;
    }
  }

  // Its file says another time than the slot it is kept in (a conflict kept it here).
  static bool FileElsewhere(const Tracked& t) {
    return t.item != nullptr && !t.item->unchanged && (t.item->day != t.event.day || t.item->slot != t.event.slot);
  }

  // A file that is there keeps all it holds but its text (a start off the
  // quarter-hour grid, a description, alarms), its start moved to the slot it
  // is kept in when it says another; a new one is written whole.
  std::string FileContent(const Tracked& t, const Slot& slot) const {
    const std::string summary = ical::SlotTextToUtf8(slot.View());
    if (t.item != nullptr) {
      ical::EventRewrite change{summary, in_.stamp, std::nullopt};
      if (FileElsewhere(t)) change.moveTo = ical::SlotPlace{t.event.day, t.event.slot};
      if (auto kept = ical::RewrittenEvent(t.item->content, t.event.uid, change)) return *kept;
    }
    return ical::CalendarOfOneEvent({t.event.day, t.event.slot, summary}, t.event.uid, in_.stamp);
  }

  SyncPlan Finish() {
    SyncPlan plan;
    for (const auto& [place, slot] : model_) {
      const Slot before = in_.book.SlotAt(place.first, place.second);
      if (before.View() != slot.View()) plan.slotChanges.push_back({place.first, place.second, before, slot});
    }
    plan.fileChanges = std::move(fileChanges_);
    plan.next.directoryId = in_.directoryId;
    for (const Tracked& t : tracked_)
      if (t.alive) plan.next.events.push_back(t.event);
    std::sort(plan.next.events.begin(), plan.next.events.end(), [](const SyncedEvent& a, const SyncedEvent& b) {
      return std::tie(a.day, a.slot, a.uid) < std::tie(b.day, b.slot, b.uid);
    });
    plan.notes = std::move(notes_);
    plan.toBook = toBook_;
    plan.toVdir = toVdir_;
    return plan;
  }

  const PlanInput& in_;
  std::vector<Tracked> tracked_;
  std::map<Place, std::size_t> owner_;
  std::map<Place, Slot> model_;
  std::map<std::string, const VdirEvent*> byUid_, byFile_;
  std::set<const VdirEvent*> duplicates_, handled_, handledAsSeries_;
  std::set<std::string> usedUids_, usedFiles_, removals_;
  std::map<DayNumber, bool> inUse_;
  std::vector<FileChange> fileChanges_;
  std::vector<SyncNote> notes_;
  int toBook_ = 0, toVdir_ = 0;
};

}  // namespace

void BookDays::Take(const DayRecord& record) {
  if (!days_.insert(record.Day()).second) return;
  static const Slot blank = BlankSlot();
  for (SlotIndex slot = 1; slot <= kSlotCount; ++slot)
    if (record.At(slot).View() != blank.View()) slots_.emplace(Place{record.Day(), slot}, record.At(slot));
}

Slot BookDays::SlotAt(DayNumber day, SlotIndex slot) const {
  const auto found = slots_.find({day, slot});
  return found != slots_.end() ? found->second : BlankSlot();
}

SyncPlan PlanSync(const PlanInput& input) { return Planner(input).Run(); }

}  // namespace veltrano::sync
