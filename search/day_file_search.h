// Searching vl.dat: the trimmed search text, the case-sensitive substring test
// over every slot, and the one pass over the file that gathers the matches.
// Invariant: a match is listed once per slot that holds the text, in file
// order and slot order; an empty text is held by every slot.
#pragma once

#include <string>
#include <string_view>

#include "search/search_matches.h"
#include "store/data_directory.h"
#include "store/day_record.h"

namespace veltrano {

// The field's text with its blanks removed at both ends (blanks inside stay).
std::string_view SearchTextOf(std::string_view field);

// Finds one text in the slots of a record.
class SlotMatcher {
 public:
  explicit SlotMatcher(std::string_view text) : text_(text) {}
  // Adds every slot of `record` that holds the text to `matches`, in slot order.
  void Collect(const DayRecord& record, SearchMatches& matches) const;

 private:
  std::string text_;
};

// Every slot of every record of the directory's vl.dat holding `text`, read in one pass
// under a shared lock. An absent file holds nothing. Throws IoError.
SearchMatches SearchDayFile(DataDirectory& data, std::string_view text);

}  // namespace veltrano
