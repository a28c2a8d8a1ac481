// The join decides on trimmed texts; only a text written alone, or in front
// where the rule keeps its indent, keeps the blanks at its start.
#include "store/slot_join.h"

#include "store/day_record.h"
#include "text/trim.h"

namespace veltrano {
namespace {

std::string_view WithoutTrailingBlanks(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The slot's text as the rule reads it: its ends trimmed of padding.
std::string HeldText(std::string_view held, const JoinRule& rule) {
  return rule.nulIsBlank ? TrimBlanksAndNuls(held) : std::string(TrimBlanks(held));
}

// A join cut at 67 leaves the start of its last part: that text is still held.
bool HeldByCutTail(std::string_view held, std::string_view wanted, const std::vector<SlotPart>& parts) {
  return parts.size() > 1 && held.size() == static_cast<std::size_t>(kSlotWidth) &&
         wanted.starts_with(parts.back().text);
}

bool Holds(std::string_view held, std::string_view wanted, const JoinRule& rule) {
  if (held == wanted) return true;
  if (rule.held == JoinRule::Held::WholeSlot) return false;
  const std::vector<SlotPart> parts = SlotParts(held);
  for (const SlotPart& part : parts)
    if (part.text == wanted) return true;
  return rule.held == JoinRule::Held::AnyPartOrCutTail && HeldByCutTail(held, wanted, parts);
}

}  // namespace

std::vector<SlotPart> SlotParts(std::string_view joined) {
  std::vector<SlotPart> parts;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(joined.find('|', begin), joined.size());
    parts.push_back({TrimBlanks(joined.substr(begin, end - begin)), begin, end});
    if (end == joined.size()) return parts;
    begin = end + 1;
  }
}

bool SlotHolds(std::string_view held, std::string_view text, const JoinRule& rule) {
  return Holds(HeldText(held, rule), TrimBlanks(text), rule);
}

SlotJoin JoinIntoSlot(std::string_view held, std::string_view text, const JoinRule& rule) {
  const std::string old = HeldText(held, rule);
  const std::string_view wanted = TrimBlanks(text);
  if (wanted.empty() && (old.empty() || rule.blankTextLeavesSlot)) return {};
  if (old.empty()) return {JoinOutcome::Written, std::string(WithoutTrailingBlanks(text))};
  if (Holds(old, wanted, rule)) return {};
  const bool newFirst = rule.first == JoinRule::First::NewText;
  const std::string_view front = newFirst ? (rule.frontKeepsIndent ? WithoutTrailingBlanks(text) : wanted)
                                          : std::string_view(old);
  const std::string_view back = newFirst ? std::string_view(old) : wanted;
  std::string joined = std::string(front).append(1, '|').append(back);
  const bool tooLong = joined.size() > static_cast<std::size_t>(kSlotWidth);
  if (tooLong && rule.pastTheEnd == JoinRule::PastTheEnd::Refuse) return {JoinOutcome::TooLong, {}};
  if (tooLong) joined.resize(kSlotWidth);
  return {JoinOutcome::Written, std::move(joined), tooLong};
}

}  // namespace veltrano
