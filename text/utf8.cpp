// UTF-8 encoding of one character: the lead byte says how many continuation
// bytes (10xxxxxx) follow, six bits of the character each.
#include "text/utf8.h"

namespace veltrano {

// Each branch takes the shortest form that holds the character. U+00E9 has two bytes: 0xE9 >> 6 is
// 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string characters;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The count of continuation bytes, or -1 for a byte that cannot lead: 0x80 to 0xBF only
    // continue, 0xC0 and 0xC1 could only spell ASCII in two bytes, and 0xF5 up would pass
    // U+10FFFF.
    const int more = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : -1;
    char32_t c = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
    // Settled before the loop, so that a sequence cut off by the end of the text is never read
    // past it.
    bool valid = more >= 0 && at + static_cast<std::size_t>(more) < text.size() + (more == 0 ? 1 : 0);
    for (int k = 1; valid && k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Only the lead byte is given up and the next is tried as a lead of its own: C3 41 gives
      // U+FFFD and then "A".
      characters += U'\uFFFD';
      ++at;
      continue;
    }
    characters += c;
    at += static_cast<std::size_t>(more) + 1;
  }
  return characters;
}

}  // namespace veltrano
