// Text helpers: a-z upper-casing in place, and trimming of blanks and NULs.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

void UpperCase(std::string& text);
std::string Trim(std::string_view text);

}  // namespace veltrano
