// Upper-casing of a..z in place: the weekday names and the keys typed are
// ASCII; every other byte (a CP437 letter with an accent too) stays as it is.
#pragma once

#include <string>

namespace veltrano {

void UpperCase(std::string& text);

}  // namespace veltrano
