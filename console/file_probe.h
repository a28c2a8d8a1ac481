// Whether a file (or a name with * and ? wildcards) exists. Directories do not
// count; any failure answers 0, never a prompt or a crash.
#pragma once

#include <string_view>

namespace veltrano {

// -1 found, 0 not found.
int FileExists(std::string_view name);

}  // namespace veltrano
