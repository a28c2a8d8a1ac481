// The merge of one imported text into one slot. Parts are compared trimmed of
// blanks, exactly and case-sensitively, as repeat scheduling compares.
#include "velcal/slot_merge.h"

#include <string>

#include "console/text_helpers.h"

namespace veltrano::velcal {
namespace {

bool HoldsPart(std::string_view joined, std::string_view text) {
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('|', start);
    if (end == std::string_view::npos) end = joined.size();
    if (TrimBlanks(joined.substr(start, end - start)) == text) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

MergeOutcome MergeIntoSlot(Slot& slot, std::string_view text) {
  const std::string_view wanted = TrimBlanks(text);
  const std::string old = Trim(slot.View());  // a slot of NULs is empty too
  if (old.empty()) {
    if (wanted.empty()) return MergeOutcome::Unchanged;
    slot.Assign(wanted);
    return MergeOutcome::Written;
  }
  if (HoldsPart(old, wanted)) return MergeOutcome::Unchanged;
  std::string joined(wanted);
  joined.append(1, '|').append(old);
  if (joined.size() > static_cast<std::size_t>(kSlotWidth)) return MergeOutcome::TooLong;
  slot.Assign(joined);
  return MergeOutcome::Written;
}

}  // namespace veltrano::velcal
