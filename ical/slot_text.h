// A slot's CP437 text as UTF-8 and back, through the screen's own code-page
// table: what a stored byte looks like on the screen is what it becomes
// (0x03 a heart, 0x82 an e with an acute accent, a box-drawing byte its line).
// Invariant: SlotTextFromUtf8(SlotTextToUtf8(s)) gives s back for every slot
// text of bytes 1..254 without trailing blanks, once s is in capitals.
#pragma once

#include <string>
#include <string_view>

#include "store/day_record.h"

namespace veltrano::ical {

// The slot's text without its trailing blanks and NULs, in UTF-8. Every byte
// becomes its glyph, those below 0x20 included, so no control character is
// ever written out.
std::string SlotTextToUtf8(std::string_view slotBytes);
// The same, appended to `out` (no string of its own: an export converts
// every filled slot of the file).
void AppendSlotTextUtf8(std::string& out, std::string_view slotBytes);

struct SlotTextResult {
  std::string bytes;         // CP437, at most 67 bytes, not padded
  bool substituted = false;  // a character the code page lacks became '?'
  bool cut = false;          // the text was longer than a slot
};

// A text from outside as the editor would have taken it typed: a..z in
// capitals, every character through the code page ('?' where it has none,
// controls such as tabs and line breaks a blank), cut to one slot.
SlotTextResult SlotTextFromUtf8(std::string_view utf8);

}  // namespace veltrano::ical
