// Writing events into a vdir (one "<uid>.ics" file per event, each a
// VCALENDAR with one VEVENT), as vdirsyncer and calendar programs read it.
// Invariants: a file whose content would not change is not written (its bytes
// and modification time stay; a DTSTAMP alone is no change); every file is
// written under a temporary name and renamed into place, so a reader never
// sees half of one; only files the caller claims are ever removed, and no
// other file of the directory is opened for writing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::ical {

struct VdirItem {
  std::string uid;      // the file is "<uid>.ics"; letters, digits and "-" only
  std::string content;  // the whole VCALENDAR, CRLF lines
};

// Whether a file "<uid>.ics" is one this export answers for: it was written
// for these days by this data directory, and goes when no item wants it.
using VdirClaim = std::function<bool(std::string_view uid)>;

struct VdirChanges {
  int written = 0;    // new or changed files
  int removed = 0;    // claimed files no item wants
  int unchanged = 0;  // files left as they were
};

// Brings `directory` (made when absent) to hold exactly `items` among the
// files `claims` answers for. Throws IoError naming the file on a failure;
// what was renamed into place before it stays.
VdirChanges WriteVdir(const std::string& directory, const std::vector<VdirItem>& items,
                      const VdirClaim& claims);

// Equal but for the value of a DTSTAMP line: the same event, only stamped
// at another time.
bool SameEventContent(std::string_view a, std::string_view b);

}  // namespace veltrano::ical
