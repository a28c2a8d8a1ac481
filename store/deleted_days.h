// The deleted-days file, vl.del: the way back from a deletion. Before a
// compaction renames its new vl.dat into place, every record it drops that
// holds anything (the day the user deleted, and any record with day word 0
// that still has text) is kept here, synced to disk; the last 100 are kept,
// the oldest entry giving way first.
//
// Format: up to 100 entries of 4,381 bytes, no file header. Entry i lies at
// i * 4,381. Each entry is a 24-byte header followed by the 4,357-byte
// DayRecord exactly as it stood in vl.dat (day word included):
//   offset 0   4 bytes  "VLD1"
//   offset 4   4 bytes  sequence number, unsigned, least significant byte first:
//                       one more than the highest in the file, so it orders
//                       the entries by the time they were kept
//   offset 8   8 bytes  when it was deleted: seconds since 1970-01-01 00:00 UTC,
//                       signed, least significant byte first
//   offset 16  1 byte   1: a day the user deleted; 2: a record with day word 0
//                       that a compaction dropped
//   offset 17  3 bytes  0
//   offset 20  4 bytes  FNV-1a (32-bit) of bytes 4-19 and the record, least
//                       significant byte first
//   offset 24  4357     the record
// An entry whose signature or checksum does not match is a free place (a write
// cut short by a crash, or an entry taken out, which is overwritten with
// zeros); new entries go to a free place first, then to the end of the file
// while it holds fewer than 100, then over the entry with the lowest sequence
// number. An entry identical to one already kept (the same kind and record)
// renews that entry instead of being kept twice, so a deletion retried after a
// failure keeps its record once.
//
// Invariants: the file is never replaced, only written in place, one entry at a
// time, so a kill at any point leaves every entry whole or free and vl.dat
// still holds whatever vl.del has not kept; every reader and writer holds an
// advisory lock on the file itself (a byte far past its end) and opens it
// without following a link, refusing anything but a regular file with no other
// name, so a name planted at vl.del never leads a write outside the directory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/data_directory.h"
#include "store/day_record.h"
#include "store/file_sharing.h"

namespace veltrano {

inline constexpr const char* kDeletedDaysFileName = "vl.del";
inline constexpr int kDeletedDaysKept = 100;
inline constexpr int kDeletedEntryHeaderSize = 24;
inline constexpr int kDeletedEntrySize = kDeletedEntryHeaderSize + kRecordSize;  // 4381

enum class DeletionKind : std::uint8_t {
  DeletedDay = 1,     // chosen on the deletion screen
  EmptiedRecord = 2,  // day word 0 (damage, or another tool), dropped by the compaction
};

// One kept record and when and why it left vl.dat.
struct DeletedDay {
  std::uint32_t sequence = 0;
  std::int64_t deletedAt = 0;  // seconds since 1970-01-01 UTC
  DeletionKind kind = DeletionKind::DeletedDay;
  DayRecord record = DayRecord::Blank();

  DayNumber Day() const { return record.Day(); }
};

// A record a compaction is about to drop.
struct DroppedRecord {
  DeletionKind kind;
  DayRecord record;
};

// vl.del lies in the data directory (beside the name vl.dat, even when that
// is a link to a file elsewhere).

// Every entry, oldest first. A missing vl.del holds none; it is not created.
std::vector<DeletedDay> ListDeletedDays(const DataDirectory& data);

// The most recently deleted record of `day`, if vl.del holds one.
std::optional<DeletedDay> LatestDeletionOf(const DataDirectory& data, DayNumber day);

// Takes `entry` (as listed: the same sequence number, time and record) out of
// vl.del and syncs it. False when it is no longer there (another copy took it
// out, or newer deletions pushed it out). A restore writes the record back to
// vl.dat first and takes the entry out after, so a crash in between leaves the
// entry to be restored again, never lost.
bool RemoveDeletedDay(const DataDirectory& data, const DeletedDay& entry);

// Keeps `records` in vl.del as its newest entries, deleted at `now`, synced
// (and the directory synced when the file is new) before it returns. A new
// vl.del gets the permission bits of vl.dat, whose data it holds; one of this
// user's that shares more is narrowed, and another user's that lets in anyone
// who may not read vl.dat is refused (IoError 76).
// For the compaction, under vl.dat's exclusive lock.
void KeepDroppedRecords(const DataDirectory& data, const std::vector<DroppedRecord>& records,
                        std::int64_t now, const DayFileAccess& dayFile);

}  // namespace veltrano
