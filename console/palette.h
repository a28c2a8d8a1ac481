// The screens' shared colours, as DOS attribute bytes (background * 16 +
// foreground; 0-15 foregrounds, 0-7 backgrounds).
#pragma once

namespace veltrano {

// Every pick list's entries and its highlighted entry.
inline constexpr int kPickListNormal = 31;      // bright white on blue
inline constexpr int kPickListHighlight = 121;  // light blue on light grey

// The day's lines, their time labels and the date texts: yellow on black.
inline constexpr int kLineForeground = 14;
inline constexpr int kLineBackground = 0;
inline constexpr int kLineAttribute = kLineBackground * 16 + kLineForeground;  // 0x0E

}  // namespace veltrano
