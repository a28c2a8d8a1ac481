// The merge of one imported text into one slot. Parts are compared trimmed of
// blanks, exactly and case-sensitively, as repeat scheduling compares.
#include "velcal/slot_merge.h"

#include <optional>
#include <string>

#include "text/trim.h"

namespace veltrano::velcal {
namespace {

struct PartSpan {
  std::size_t start;
  std::size_t end;  // of the part, before its "|"
};

// Where the first part of `joined` that is `text` lies.
std::optional<PartSpan> FindPart(std::string_view joined, std::string_view text) {
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('|', start);
    if (end == std::string_view::npos) end = joined.size();
    if (TrimBlanks(joined.substr(start, end - start)) == text) return PartSpan{start, end};
    start = end + 1;
  }
  return std::nullopt;
}

bool HoldsPart(std::string_view joined, std::string_view text) { return FindPart(joined, text).has_value(); }

}  // namespace

MergeOutcome MergeIntoSlot(Slot& slot, std::string_view text) {
  const std::string_view wanted = TrimBlanks(text);
  // Blanks at the start are the writer's indent, kept as a slot typed so.
  const std::string_view written = text.substr(0, text.find_last_not_of(' ') + 1);
  const std::string old = Trim(slot.View());  // a slot of NULs is empty too
  if (old.empty()) {
    if (wanted.empty()) return MergeOutcome::Unchanged;
    slot.Assign(written);
    return MergeOutcome::Written;
  }
  if (HoldsPart(old, wanted)) return MergeOutcome::Unchanged;
  std::string joined(written);
  joined.append(1, '|').append(old);
  if (joined.size() > static_cast<std::size_t>(kSlotWidth)) return MergeOutcome::TooLong;
  slot.Assign(joined);
  return MergeOutcome::Written;
}

RemovalOutcome RemoveFromSlot(Slot& slot, std::string_view text) {
  const std::string_view wanted = TrimBlanks(text);
  std::string old = Trim(slot.View());
  const auto part = wanted.empty() ? std::nullopt : FindPart(old, wanted);
  if (!part) return RemovalOutcome::Absent;
  if (part->end < old.size()) {
    old.erase(part->start, part->end + 1 - part->start);  // the part and the "|" after it
  } else {
    const std::size_t from = part->start > 0 ? part->start - 1 : 0;  // the "|" before it, if any
    old.erase(from);
  }
  slot.Assign(old);
  return RemovalOutcome::Removed;
}

}  // namespace veltrano::velcal
