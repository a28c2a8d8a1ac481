// The three cases of writing a slot, decided on the trimmed texts.
#include "repeat/slot_merge.h"

#include <string>

namespace veltrano {

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void PutTextInFront(Slot& slot, std::string_view text) {
  const std::string old(TrimBlanks(slot.View()));
  const std::string_view trimmed = TrimBlanks(text);
  if (old.empty()) {
    slot.Assign(text);
  } else if (old != trimmed) {
    slot.Assign(std::string(trimmed) + "|" + old);
  }
}

}  // namespace veltrano
