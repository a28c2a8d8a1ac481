// vl.idx: the day index of vl.dat kept beside it, so that a program that starts
// reads a few kilobytes instead of every record to learn where the days are,
// and a search reads the texts alone. It is a cache, never an authority: it is
// used only while its stamp (vl.dat's device, inode, birth, size, modification
// and change times with their nanoseconds) is vl.dat's own, and the writers
// still check every record it names.
//
// Format (numbers least significant byte first):
//   header, 48 bytes: "VLI1"; the record count n of the base (4 bytes); the
//     length of the base's texts (4 bytes; 0xffffffff: none kept); 4 zero
//     bytes; the checksums of the day words and of the texts (8 bytes each);
//     8 zero bytes; the checksum of bytes 0-39 (8 bytes)
//   the day words of records 1..n, 2 bytes each, in file order
//   the texts of records 1..n: for each, the number of its filled slots, then
//     for each of them its slot (1..65), the length of its text without the
//     trailing blanks (1..67) and that text
//   entries, the first one written with the base, one more for every write:
//     "VLIE"; the length of the body; the body: for each record written, its
//     number (4 bytes; one past the last for an append), its day word and its
//     texts as above; then the trailer: the writers' counter (8 bytes), 1 for
//     a stamp or 0 for a writer's mark that vl.dat is about to change (4
//     bytes), 4 zero bytes, vl.dat's stamp (device, inode, birth time in
//     nanoseconds, size, modification seconds and nanoseconds, change seconds
//     and nanoseconds: 8 bytes each), and the checksum of the entry before it
//     (8 bytes).
// The last entry is the one in force; the file ends exactly after it.
//
// Invariants: vl.idx is written only under vl.dat's lock (an entry under the
// exclusive lock of the write it describes, a whole new file, by a copy and a
// rename, under either lock); what is not whole, checksummed and in order is
// not used; vl.idx is opened relative to the data directory, never through a
// link or a FIFO, and used only when it is a regular file of one name that is
// this user's or root's, or of a user who may write vl.dat, and lets in no
// reader vl.dat does not. Nothing here throws: a cache that cannot be read or
// written is simply not used.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/day_index.h"
#include "store/day_record.h"
#include "store/file_ops.h"
#include "store/file_sharing.h"
#include "store/kept_days.h"

namespace veltrano {

inline constexpr const char* kIndexFileName = "vl.idx";
// A fresh vl.idx is written under this prefix and six random letters, then
// renamed into place.
inline constexpr const char* kIndexCopyPrefix = "vl.idx.";

// What this copy read of vl.idx, or wrote there, last.
struct IndexFileView {
  // vl.idx itself as it stood then.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{};
  // The entry in force: vl.dat as the index describes it, and the counter.
  FileState stamp;
  std::uint64_t counter = 0;
  bool valid = false;  // false: a writer's mark, no stamp
  // The records it describes; their day words, in file order (base and
  // entries), as read (the reader takes them over).
  int recordCount = 0;
  std::vector<DayNumber> days;
  // The base's texts, for ReadIndexTexts.
  bool hasTexts = false;
  off_t textsOffset = 0;
  std::uint32_t textsLength = 0;
  std::uint64_t textsChecksum = 0;
  int baseCount = 0;
  // The entries, as in the file (their texts are applied over the base's).
  std::string entries;
};

// One record a write put into vl.dat.
struct WrittenRecord {
  int recordNumber;
  const DayRecord* record;
};

// vl.idx in `directory` for a vl.dat of `dayFile`'s owner and mode, read and
// checked whole but for the base's texts; nothing when it is absent, cannot
// be trusted or is damaged anywhere.
std::optional<IndexFileView> ReadIndexFile(const Directory& directory, const DayFileAccess& dayFile);

// Every record's texts as vl.idx keeps them (the base's, then the entries'),
// when it keeps them and is still the file `view` describes, whose records
// hold `days`.
std::optional<KeptDays> ReadIndexTexts(const Directory& directory, const DayFileAccess& dayFile,
                                       const IndexFileView& view, const std::vector<DayNumber>& days);

// Writes a new vl.idx of `days` (and `texts`, when kept, for the same records)
// stamped with `state` and `counter`, by a copy renamed into place; the view
// of what it wrote, or nothing when it could not (a directory this user may
// not write, a full disk). `clearLeftovers`: this user's copies left by a
// crash go first (only under the exclusive lock, when no other of this user's
// can be writing one).
std::optional<IndexFileView> WriteIndexFile(const Directory& directory, const DayFileAccess& dayFile,
                                            const std::vector<DayNumber>& days, const KeptDays* texts,
                                            const FileState& state, std::uint64_t counter,
                                            bool clearLeftovers);

// The vl.idx that `view` describes, opened for writing, when the name still
// holds exactly that file.
std::optional<FileHandle> OpenIndexFileAsViewed(const Directory& directory,
                                                const DayFileAccess& dayFile,
                                                const IndexFileView& view);

// Appends the entry of one write (`records`, vl.dat as `after`) to `file`, the
// vl.idx of `view`, and brings the view up to date; false when that failed
// (the file may then hold a torn entry, which no reader uses).
bool AppendIndexEntry(const FileHandle& file, IndexFileView& view,
                      const std::vector<WrittenRecord>& records, const FileState& after);
// Appends a writer's mark: until the next entry, vl.idx describes no file.
bool AppendIndexMark(const FileHandle& file, IndexFileView& view);

// Removes vl.idx, for a writer that could neither mark nor update it.
void RemoveIndexFile(const Directory& directory);

// One slot whose text holds a word searched for.
struct TextHit {
  int recordNumber;
  DayNumber day;
  SlotIndex slot;
  std::string text;  // without its trailing blanks
};
// Every text vl.idx keeps (the base's, then the entries' in their place) that
// holds `word` (not empty), in record and slot order, found in the bytes as
// they lie there: no text is kept. Nothing when vl.idx keeps no texts or is
// not the file `view` (of records holding `days`) describes.
std::optional<std::vector<TextHit>> SearchIndexTexts(const Directory& directory, const DayFileAccess& dayFile,
                                                     const IndexFileView& view,
                                                     const std::vector<DayNumber>& days, std::string_view word);

// Which vl.idx stands in the directory now and how (device, inode, size,
// change time), without reading it; nothing when there is none to use.
struct IndexFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{};
  bool operator==(const IndexFileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};
std::optional<IndexFileIdentity> IdentityOfIndexFile(const Directory& directory, const DayFileAccess& dayFile);
IndexFileIdentity IdentityOf(const IndexFileView& view);

// What became of the vl.idx a copy viewed last: the same file, untouched; the
// same file with entries appended by other copies' writes; anything else.
enum class IndexTail { Unchanged, Grown, Other };
// A record another copy's write put into vl.dat, as its entry tells it.
struct IndexedWrite {
  int recordNumber;
  DayRecord record;
};
// For a copy that knows vl.idx as `view` (its records holding `days`): reads
// only what other copies appended since, each record their writes put there
// into `written` in turn, and brings the view up to date (Grown); nothing is
// read but the file's state when it is Unchanged.
IndexTail ReadIndexTail(const Directory& directory, const DayFileAccess& dayFile, IndexFileView& view,
                        const std::vector<DayNumber>& days, std::vector<IndexedWrite>& written);

}  // namespace veltrano
