// Text helpers: a-z upper-casing in place, and trimming of blanks and NULs, or of blanks alone.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

void UpperCase(std::string& text);
std::string Trim(std::string_view text);
// `text` without the blanks (and only the blanks) at either end: a NUL is text.
std::string_view TrimBlanks(std::string_view text);

}  // namespace veltrano
