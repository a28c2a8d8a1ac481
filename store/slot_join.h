// Joining a text into a slot that may hold others, "|" between: one scanner
// of a slot's "|"-parts, one join, and the rules the programs join by, each
// a JoinRule beside the join with the reason it differs from the others.
// Invariant: a join never writes more than the slot's 67 characters, and a
// text the rule counts as held is never joined a second time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

// One "|"-part of a slot's text: the part with the blanks at its ends
// trimmed, and where it lies ([begin, end), end at its "|" or the end).
struct SlotPart {
  std::string_view text;
  std::size_t begin;
  std::size_t end;
};

// The parts of `joined`, left to right; "A||B" has an empty one between.
std::vector<SlotPart> SlotParts(std::string_view joined);

struct JoinRule {
  enum class First { NewText, HeldText };
  enum class Held { WholeSlot, AnyPart, AnyPartOrCutTail };
  enum class PastTheEnd { Cut, Refuse };
  First first;            // which text stands in front in a join
  Held held;              // when the slot already holds the text (and nothing is written)
  PastTheEnd pastTheEnd;  // a join longer than the slot
  bool nulIsBlank;        // NULs at the slot's ends are padding (a slot of NULs is empty)
  bool frontKeepsIndent;  // the new text keeps its leading blanks in front of a join
  bool blankTextLeavesSlot;  // a blank text changes nothing (else it joins as an empty part)
};

// Repeat scheduling writes as the screen always has: the new text in front,
// cut at 67 (the screen warns before it cuts), a slot that is the text as a
// whole left alone, and a NUL counted as text, since the screens show it.
inline constexpr JoinRule kRepeatJoin{JoinRule::First::NewText, JoinRule::Held::WholeSlot,
                                      JoinRule::PastTheEnd::Cut, false, false, false};
// Import (and velcal's add and restore) never cut what is stored: a join past
// 67 is refused and said. A text held as any part is left (importing a file
// twice changes nothing), NULs other programs left are padding, and the new
// text keeps its indent, as a slot typed so.
inline constexpr JoinRule kImportJoin{JoinRule::First::NewText, JoinRule::Held::AnyPart,
                                      JoinRule::PastTheEnd::Refuse, true, true, false};
// The sync keeps both sides of a conflict, the book's text in front, cut at 67
// as repeat scheduling cuts; a text whose join was cut is still held by the
// cut part, so a sync run again after a crash joins nothing twice. NULs are
// padding, as for import: a slot of them holds no appointment to keep.
inline constexpr JoinRule kSyncJoin{JoinRule::First::HeldText, JoinRule::Held::AnyPartOrCutTail,
                                    JoinRule::PastTheEnd::Cut, true, false, true};

enum class JoinOutcome { Held, Written, TooLong };

struct SlotJoin {
  JoinOutcome outcome = JoinOutcome::Held;
  std::string text;  // Written: the slot's new text, not padded
  bool cut = false;  // Written: the join lost the end of what stands behind
};

// Whether the slot text `held` holds `text` already, by `rule`.
bool SlotHolds(std::string_view held, std::string_view text, const JoinRule& rule);
// `text` joined into the slot text `held` by `rule`. A slot that is empty
// takes the text alone, its leading blanks kept.
SlotJoin JoinIntoSlot(std::string_view held, std::string_view text, const JoinRule& rule);

}  // namespace veltrano
