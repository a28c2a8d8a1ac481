// The previous version's day files: one file per day, named "<DayNumber>.apt",
// holding the day's 65 slots as 65 records of 67 bytes. Finding them, telling
// the day from the name, and reading one into a DayRecord.
// Invariant: slot bytes are copied unchanged; nothing is read past 65 records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/day_record.h"

namespace veltrano {

inline constexpr int kOldRecordCount = kSlotCount;  // 65 records
inline constexpr int kOldRecordSize = kSlotWidth;   // of 67 bytes

// Every ordinary file of the current directory whose name ends in ".apt" (in
// any case, as old DOS names were), in the order the directory lists them.
// Directories and other non-files are left out.
std::vector<std::string> ListOldDayFiles();

// The day a name stands for: its stem is a decimal number (an optional '-' and
// digits) within the dates' range and not 0. Otherwise nothing, and `why` says
// what is wrong with it.
std::optional<DayNumber> OldFileDay(const std::string& name, std::string& why);

struct OldDayContent {
  DayRecord record;     // the day word set, slots past a short file's end blank
  bool longer = false;  // the file held more than 65 records; the rest is ignored
};

// Reads the file `name` as day `day`. Throws IoError on a failed open or read.
OldDayContent ReadOldDayFile(const std::string& name, DayNumber day);

}  // namespace veltrano
