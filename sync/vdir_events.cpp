// Parsing goes through the ical library's reader (libical); nothing here reads
// iCalendar text itself.
#include "sync/vdir_events.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "ical/local_slot.h"
#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "text/quoted_input.h"

namespace veltrano::sync {
namespace {

// A cancellation is no appointment, whether its status or its message says so.
bool IsCancelled(const ical::CalendarEvent& event) { return event.cancelled || event.withdrawn; }

// Expects at least one start, since front() of an empty list is undefined; EventOfItem calls it
// only after checking that there is exactly one.
void PlaceSingleStart(VdirEvent& item, const ical::CalendarEvent& event) {
  const ical::LocalStart& start = event.starts.front();
  const auto slot = ical::SlotOfStart(start);
  // The day is tested before the slot, so a start that fails both is reported for its day. On
  // either failure day and slot keep their defaults, and only the kind tells that they mean
  // nothing.
  if (!IsBookDay(start.day)) {
    item.kind = ItemKind::Outside;
    item.why = "its day is not one the book can hold (" + BookDaysText() + ")";
  } else if (!slot) {
    item.kind = ItemKind::Outside;
    item.why = "it starts outside " + SlotSpanText();
  } else {
    item.kind = ItemKind::Slot;
    item.day = start.day;
    item.slot = *slot;
  }
}

// A repeating event and its overridden occurrences (one UID): every start in
// the window with a slot, each with its own text.
void ExpandSeries(VdirEvent& item, const std::vector<ical::CalendarEvent>& events) {
  item.kind = ItemKind::Recurring;
  item.why = "it repeats; its occurrences are in the book, and the sync leaves the file as it is";
  // This is the first event's text only; each occurrence below carries the text of the event it
  // came from.
  item.text = ical::SlotTextFromUtf8(events.front().summary).bytes;
  for (const ical::CalendarEvent& event : events) {
    // A cancelled occurrence is dropped before its starts are looked at, so it is not counted
    // among those outside the slots either.
    if (IsCancelled(event)) continue;
    const ical::SlotTextResult text = ical::SlotTextFromUtf8(event.summary);
    item.substituted = item.substituted || text.substituted;
    item.cut = item.cut || text.cut;
    for (const ical::LocalStart& start : event.starts) {
      const auto slot = ical::SlotOfStart(start);
      if (slot && IsBookDay(start.day)) {
        item.occurrences.push_back({.day = start.day, .slot = *slot, .text = text.bytes});
      } else {
        ++item.outsideOccurrences;
      }
    }
  }
  // Starts were appended event by event, so an override's start follows those of the events before
  // it even when it is earlier in time. Two occurrences in the same slot compare equal, and their
  // order is then unspecified.
  std::sort(item.occurrences.begin(), item.occurrences.end(),
            [](const Occurrence& a, const Occurrence& b) { return std::tie(a.day, a.slot) < std::tie(b.day, b.slot); });
}

// A name that is no file to read: left alone, and said what it is. Its hash
// is that of bytes no item file holds.
VdirEvent NotReadItem(const std::string& file, const std::string& notRead) {
  VdirEvent item;
  item.file = file;
  // The one-character string is spelled out because a plain "\0" literal would convert to an empty
  // string and the leading NUL would be lost.
  item.hash = ContentHash(std::string(1, '\0') + notRead);
  item.why = "it is " + notRead;
  return item;
}

}  // namespace

// The kind starts as Unreadable, so a return that sets only the reason leaves it so. The tests run
// from the whole file down to its single event, and each relies on those before it.
VdirEvent EventOfItem(std::string content, const ical::ExpansionWindow& window) {
  VdirEvent item;
  item.content = std::move(content);
  ical::CalendarReading reading;
  try {
    // Reads item.content, as the parameter has been moved from; a file that fails to parse still
    // keeps its bytes in the item.
    reading = ical::ReadCalendar(item.content, window);
  } catch (const ical::CalendarParseError& error) {
    item.why = "it does not parse (line " + std::to_string(error.line()) + ": " + error.what() + ")";
    return item;
  }
  for (const ical::ReadNote& note : reading.notes) {
    item.notes.push_back((note.line > 0 ? "line " + std::to_string(note.line) + ": " : "") + note.text);
  }
  const std::vector<ical::CalendarEvent>& events = reading.events;
  // Gathered before the kind is decided, so that a cancelled or repeating item keeps its notes
  // too.
  for (const ical::CalendarEvent& event : events) {
    for (const std::string& note : event.notes) item.notes.push_back(Quoted(event.summary) + ": " + note);
  }
  if (events.empty()) {
    item.why = "it holds no event";
    return item;
  }
  const ical::CalendarEvent& event = events.front();
  item.uid = event.uid;
  item.summary = event.summary;
  const bool oneUid = std::all_of(events.begin(), events.end(), [&](const auto& e) { return e.uid == event.uid; });
  if (!oneUid) {
    item.kind = ItemKind::Several;
    item.why = "it holds several events";
    return item;
  }
  // One live event is enough to go on: a series with a single cancelled override passes here, and
  // ExpandSeries skips just that override.
  if (std::all_of(events.begin(), events.end(), IsCancelled)) {
    item.kind = ItemKind::Cancelled;
    item.why = "it is cancelled";
    return item;
  }
  // The first event alone decides this. It comes before the UID test, so a series without a UID is
  // still Recurring, with an empty uid.
  if (event.recurring) {
    ExpandSeries(item, events);
    return item;
  }
  if (event.uid.empty()) {
    item.why = "its event has no UID";
    return item;
  }
  if (event.starts.size() != 1) {
    item.why = "its event has no start";
    return item;
  }
  PlaceSingleStart(item, event);
  const ical::SlotTextResult text = ical::SlotTextFromUtf8(event.summary);
  item.text = text.bytes;
  item.substituted = text.substituted;
  item.cut = text.cut;
  return item;
}

std::vector<VdirEvent> ReadVdirEvents(const ical::VdirDirectory& vdir, const SyncState& last,
                                      const ical::ExpansionWindow& window) {
  // The pointers lead into last.events, which must stay unchanged while the map is in use. A
  // series with three entries for its file leaves only the last here, which is enough to see that
  // it is an occurrence.
  std::map<std::string, const SyncedEvent*> byFile;
  for (const SyncedEvent& event : last.events) byFile[event.file] = &event;
  std::vector<std::string> files = vdir.ItemFiles();
  std::sort(files.begin(), files.end());
  std::vector<VdirEvent> items;
  items.reserve(files.size());
  for (const std::string& file : files) {
    std::optional<ical::VdirDirectory::File> read = vdir.Read(file);
    if (!read) continue;  // gone since the listing
    if (!read->WasRead()) {
      items.push_back(NotReadItem(file, read->notRead));
      continue;
    }
    std::optional<std::string> content = std::move(read->bytes);
    // Hashed before either branch below moves the bytes away.
    const std::uint64_t hash = ContentHash(*content);
    const auto known = byFile.find(file);
    VdirEvent item;
    if (known != byFile.end() && known->second->fileHash == hash && !known->second->occurrence) {
      item.content = std::move(*content);
      item.unchanged = true;
      item.kind = ItemKind::Slot;
      item.uid = known->second->uid;
      item.day = known->second->day;
      item.slot = known->second->slot;
    } else {
      item = EventOfItem(std::move(*content), window);
    }
    // Set after the branches because EventOfItem returns a whole new item that knows neither.
    item.file = file;
    item.hash = hash;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace veltrano::sync
