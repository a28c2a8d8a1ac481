// The previous version's day files: one file per day, named "<DayNumber>.apt",
// holding the day's 65 slots as 65 records of 67 bytes. Finding them, telling
// the day from the name, and reading one into a DayRecord.
// Invariants: slot bytes are copied unchanged; nothing is read past 65 records;
// only the regular file the listing saw (same device and inode) is ever read,
// so a name swapped for a link, a FIFO or another file is refused, not followed.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "store/day_record.h"
#include "store/file_ops.h"

namespace veltrano {

inline constexpr int kOldRecordCount = kSlotCount;  // 65 records
inline constexpr int kOldRecordSize = kSlotWidth;   // of 67 bytes

// A file the conversion leaves alone or remarks on, and why.
struct FileNote {
  std::string name;
  std::string why;
};

// Which file a name stood for when it was looked at.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct ListedOldFile {
  std::string name;
  FileIdentity identity;
};

struct OldFileListing {
  std::vector<ListedOldFile> files;  // regular files, in the order the directory lists them
  std::vector<FileNote> refused;     // links, FIFOs, directories ... named *.apt
};

// Every name of `directory` that ends in ".apt" (in any case, as old DOS names
// were): regular files to convert, anything else refused with its kind.
OldFileListing ListOldDayFiles(const Directory& directory);

// The day a name stands for: its stem is a decimal number (an optional '-' and
// digits) within the dates' range and not 0. Otherwise no day, and `failure`
// says what is wrong with the name.
struct OldFileDayReading {
  std::optional<DayNumber> day;
  std::string failure;
};
OldFileDayReading OldFileDay(const std::string& name);

struct OldDayContent {
  DayRecord record;          // the day word set, slots past a short file's end blank
  std::size_t bytes = 0;     // how much of the 65 records the file held (all of it: 4,355)
  bool longer = false;       // the file held more than 65 records; the rest is ignored
};

struct OldFileReading {
  std::optional<OldDayContent> content;
  std::string failure;  // when there is no content: why the file was not read
};

// Reads the listed file as day `day`, through a descriptor that is checked to be
// the regular file the listing saw. Anything else is refused, nothing followed or
// waited for. Throws IoError on a failed open or read of the file itself.
OldFileReading ReadOldDayFile(const Directory& directory, const ListedOldFile& file, DayNumber day);

enum class Removal {
  Removed,
  AlreadyGone,  // someone else deleted it meanwhile
  Replaced,     // the name now stands for another file, which is left alone
};

// Deletes the listed file, unless its name now stands for another file. Throws
// IoError when the delete fails.
Removal RemoveListedFile(const Directory& directory, const ListedOldFile& file);

// What a file shorter than 65 records held, for the user ("3 of the 65 lines").
std::string ShortFileNote(std::size_t bytes);

}  // namespace veltrano
