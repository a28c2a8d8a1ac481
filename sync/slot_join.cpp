// Decided on trimmed texts, as the repeat schedule's merge decides.
#include "sync/slot_join.h"

#include "store/day_record.h"
#include "text/trim.h"

namespace veltrano::sync {

bool SlotHoldsText(std::string_view slotText, std::string_view text) {
  const std::string_view held = TrimBlanks(slotText);
  const std::string_view wanted = TrimBlanks(text);
  if (held == wanted) return true;
  std::size_t start = 0;
  while (start <= held.size()) {
    const std::size_t bar = std::min(held.find('|', start), held.size());
    const std::string_view part = held.substr(start, bar - start);
    if (part == wanted) return true;
    const bool lastOfCutJoin = bar == held.size() && start > 0 && held.size() == kSlotWidth;
    if (lastOfCutJoin && wanted.starts_with(part)) return true;
    start = bar + 1;
  }
  return false;
}

namespace {

// A text alone keeps the blanks at its start: they are its writer's indent.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace

std::string JoinTexts(std::string_view first, std::string_view second) {
  const std::string_view a = TrimBlanks(first);
  const std::string_view b = TrimBlanks(second);
  if (b.empty() || SlotHoldsText(a, b)) return std::string(WithoutTrailingBlanks(first));
  if (a.empty()) return std::string(WithoutTrailingBlanks(second));
  std::string joined = std::string(a) + "|" + std::string(b);
  if (joined.size() > kSlotWidth) joined.resize(kSlotWidth);
  return joined;
}

}  // namespace veltrano::sync
