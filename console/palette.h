// The screens' shared colours, as DOS attribute bytes (background * 16 +
// foreground; 0-15 foregrounds, 0-7 backgrounds).
#pragma once

namespace veltrano {

// Every pick list's entries and its highlighted entry.
inline constexpr int kPickListNormal = 31;      // bright white on blue
inline constexpr int kPickListHighlight = 121;  // light blue on light grey

}  // namespace veltrano
