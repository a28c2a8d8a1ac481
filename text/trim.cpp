// Only the two ends are trimmed; what lies between stays as it is.
#include "text/trim.h"

namespace veltrano {

std::string TrimBlanksAndNuls(std::string_view text) {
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
