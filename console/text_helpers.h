// Text helpers: a-z upper-casing in place. (Trimming lives in text/trim.h,
// included here for the code that still finds it through this header.)
#pragma once

#include <string>

#include "text/trim.h"

namespace veltrano {

void UpperCase(std::string& text);

}  // namespace veltrano
