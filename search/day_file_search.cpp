// The search pass. A record's 65 slots lie back to back, so one substring scan
// runs over all of them at once; a hit that straddles two slots is no match,
// and after a match the scan goes on at the next slot (each slot counts once).
#include "search/day_file_search.h"

#include <string_view>

#include "store/day_file.h"
#include "store/record_scan.h"
#include "text/trim.h"

namespace veltrano {

std::string_view SearchTextOf(std::string_view field) { return TrimBlanks(field); }

void SlotMatcher::Collect(const DayRecord& record, SearchMatches& matches) const {
  SlotSet found;
  if (text_.empty()) {
    found.set();
    matches.AddSlots(record, found);
    return;
  }
  const char* const slots = record.slots.front().text.data();
  const std::size_t length = sizeof(record.slots);
  std::size_t from = 0;
  while (from + text_.size() <= length) {
    const std::size_t at = std::string_view(slots, length).find(text_, from);
    if (at == std::string_view::npos) break;
    const std::size_t slot = at / kSlotWidth;
    const std::size_t nextSlot = (slot + 1) * kSlotWidth;
    if (at + text_.size() <= nextSlot) {
      found.set(slot);
      from = nextSlot;
    } else {
      from = at + 1;
    }
  }
  matches.AddSlots(record, found);
}

// The kept texts hold no trailing blanks, and a search text ends in a letter
// that is not a blank, so a text holds it exactly when its slot does.
SearchMatches SearchDayFile(DataDirectory& data, std::string_view text) {
  SearchMatches matches;
  // Every slot, empty ones too, or a text that may run into the padding: the
  // records themselves.
  if (text.empty() || text.back() == ' ') {
    const SlotMatcher matcher(text);
    ScanDayRecords(data, [&](int, const DayRecord& record) {
      matcher.Collect(record, matches);
      return true;
    });
    return matches;
  }
  VisitKeptTexts(data, [&](const KeptDays& kept) {
    kept.ForEachTextHolding(text, [&](DayNumber day, std::string_view slot) { matches.AddText(day, slot); });
  });
  return matches;
}

}  // namespace veltrano
