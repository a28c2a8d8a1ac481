// UTF-8 encoding of one Unicode character: what the code page's glyphs become
// in exported text and in what a terminal is sent.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

// Appends `character` (at most U+10FFFF) to `out` as one to four UTF-8 bytes.
void AppendUtf8(std::string& out, char32_t character);

// The characters of `text`; a byte that begins no valid sequence is U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace veltrano
