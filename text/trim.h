// Trimming a text's ends, by one of two rules, each named for what it drops.
// TrimBlanksAndNuls: a NUL is padding, as in the lines an old file or an
// emptied record left NULs in; for a slot's text shown or written out as the
// line it reads. TrimBlanks: a NUL is text; for what a user typed or a file
// gave, and for a slot where NUL counts as text (search, the joins that say so).
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

// `text` without the blanks and NULs at either end.
std::string TrimBlanksAndNuls(std::string_view text);
// `text` without the blanks (and only the blanks) at either end: a NUL is text.
std::string_view TrimBlanks(std::string_view text);

}  // namespace veltrano
