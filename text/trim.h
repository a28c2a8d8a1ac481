// Trimming a text's ends: of blanks alone, where a NUL is text (a slot's
// bytes as stored), or of blanks and NULs, where NULs are padding.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

// `text` without the blanks and NULs at either end.
std::string Trim(std::string_view text);
// `text` without the blanks (and only the blanks) at either end: a NUL is text.
std::string_view TrimBlanks(std::string_view text);

}  // namespace veltrano
