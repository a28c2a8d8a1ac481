// Text helpers. Invariant: UpperCase never changes the length or any character
// outside a..z; Trim drops only blanks and NULs, and only at the two ends.
#include "console/text_helpers.h"

namespace veltrano {

void UpperCase(std::string& text) {
  for (char& character : text) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  }
}

std::string Trim(std::string_view text) {
  constexpr std::string_view kPadding{" \0", 2};
  const std::size_t first = text.find_first_not_of(kPadding);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kPadding);
  return std::string(text.substr(first, last - first + 1));
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace veltrano
