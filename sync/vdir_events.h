// The vdir as the sync sees it at the start of a run: every item file with its
// bytes' hash, and what it holds for the appointment book: one event in one
// slot (its UID, day, slot and text as the editor would have taken it typed),
// or why the book cannot hold it (a start outside the slots, a recurrence,
// several events, a text that does not parse, a cancellation); a repeating
// event with its occurrences over the window, less those cancelled. A file whose bytes are those of the last sync is
// not parsed again (its UID and place come from the state), unless it repeats:
// the window moves on with the days.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ical/calendar_reader.h"
#include "ical/vdir_directory.h"
#include "store/day_record.h"
#include "sync/sync_state.h"

namespace veltrano::sync {

enum class ItemKind {
  Slot,        // one event at one quarter hour the book has
  Outside,     // its start has no slot (before 07:00 am, after 11:00 pm, a day out of range)
  Recurring,   // repeats: its occurrences go into the book, its file is never written
  Several,     // the file holds several events: left alone
  Cancelled,   // STATUS:CANCELLED (or a METHOD:CANCEL): not booked
  Unreadable,  // does not parse, or holds no event
};

struct Occurrence {
  DayNumber day;
  SlotIndex slot;
  std::string text;  // CP437, at most 67 bytes (an overridden occurrence has its own)
};

struct VdirEvent {
  std::string file;
  std::string content;
  std::uint64_t hash = 0;
  bool unchanged = false;  // the bytes of the last sync: `text` is not filled in
  ItemKind kind = ItemKind::Unreadable;
  std::string uid;
  DayNumber day = 0;
  SlotIndex slot = 1;
  std::string text;      // CP437, at most 67 bytes, not padded
  std::string summary;   // UTF-8, as the file has it
  bool substituted = false;  // a character the code page lacks became '?' (in any occurrence)
  bool cut = false;          // longer than a slot (any occurrence)
  std::string why;           // for the kinds the book cannot hold
  // What reading it left out or took on trust (a property that cannot be
  // read, an event skipped, an unknown zone), each with its line.
  std::vector<std::string> notes;
  // Recurring: the occurrences over the window that have a slot, in time order,
  // and how many have none (before 07:00 am, after 11:00 pm).
  std::vector<Occurrence> occurrences;
  int outsideOccurrences = 0;
};

// Every item file of `vdir`, in file-name order.
std::vector<VdirEvent> ReadVdirEvents(const ical::VdirDirectory& vdir, const SyncState& last,
                                      const ical::ExpansionWindow& window);

// What one file's text holds (`file` and the hash filled in by the caller).
VdirEvent EventOfItem(std::string content, const ical::ExpansionWindow& window);

}  // namespace veltrano::sync
