// What the sync knew at its last run, per event: its UID, the name of its file
// in the vdir, its day and slot, a hash of the slot's 67 bytes and a hash of
// the file's bytes as they stood when both sides agreed, and whether velcal
// wrote the file itself since a later run last saw it unchanged (vdirsyncer may
// then have put the server's text over it in a conflict of its own). An event
// that repeats is kept as one entry per occurrence the book holds (or chose not
// to hold: blanked here, or its slot held other text), all naming its one file.
// Kept in the vdir as ".velcal-sync.state" (vdirsyncer and calendar programs
// take only ".ics" files), written whole by temporary name and rename.
// Beside the events it keeps the notes a run must still say: a run that joins
// texts into slots keeps its conflict and join notes here before it writes
// the slots, so that when it is killed before it finishes, the run that does
// finish says them.
// Format, one line each, fields split by a tab:
//   velcal-sync 1
//   directory <id of the data directory the vdir is paired with>
//   <uid> <file> <DayNumber> <slot> <slot hash> <file hash> <flags>
//   <empty> <note kind: conflict or joined> <text, \ \t \n escaped>
// flags: "-", or letters: s sent, r an occurrence of a repeating event, x an
// occurrence the book does not hold. A note's line starts with a tab, as no
// event's does (a UID is never empty).
// No two events that hold their slot share one, and no two one-time events
// share a UID or a file: a state that breaks this is damaged.
// Invariant: FormatSyncState and ParseSyncState are inverse.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_numbers.h"
#include "store/day_record.h"

namespace veltrano::sync {

inline constexpr const char* kSyncStateFileName = ".velcal-sync.state";

struct SyncedEvent {
  std::string uid;
  std::string file;
  DayNumber day = 0;
  SlotIndex slot = 1;
  std::uint64_t slotHash = 0;
  std::uint64_t fileHash = 0;
  bool sent = false;
  bool occurrence = false;  // of a repeating event, which the sync never writes
  bool leftOut = false;     // an occurrence the book does not hold: its slot is not its own

  bool operator==(const SyncedEvent&) const = default;
};

enum class NoteKind { Conflict, Joined, Deferred, LeftAlone, Changed };

struct SyncNote {
  NoteKind kind;
  std::string text;

  bool operator==(const SyncNote&) const = default;
};

struct SyncState {
  std::string directoryId;
  std::vector<SyncedEvent> events;
  std::vector<SyncNote> pending;  // conflicts and joins not yet said

  bool operator==(const SyncState&) const = default;
};

// FNV-1a, 64 bits: the same on every host and in every run.
std::uint64_t ContentHash(std::string_view bytes);

std::string FormatSyncState(const SyncState& state);

// A state file that is not one (damaged, or of a later version).
struct SyncStateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
SyncState ParseSyncState(std::string_view text);

}  // namespace veltrano::sync
