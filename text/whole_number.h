// A number read from a text as a whole: the text is the number and nothing
// else (no blanks, no trailing letters), in the given base, and fits the type.
// Everything that reads a number from a file, a name, the environment or the
// command line reads it so.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace veltrano {

// Nothing for "", " 7", "7x", a number too big for `Number`, and (for an
// unsigned `Number`) a minus sign; a signed `Number` takes a leading '-'.
template <class Number>
std::optional<Number> WholeNumber(std::string_view text, int base = 10) {
  Number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace veltrano
