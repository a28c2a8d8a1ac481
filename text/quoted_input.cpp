// Quoting walks the text once, one UTF-8 character at a time: a well-formed
// character that is not a control passes as it stands, anything else becomes
// \xNN per byte. C1 controls (U+0080..U+009F) count as controls: some
// terminals take them as escape sequences.
#include "text/quoted_input.h"

namespace veltrano {
namespace {

// The length of the well-formed UTF-8 character at `at`, or 0.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, smallest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  char32_t c = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  if (c < smallest || c > 0x10FFFF || surrogate || c <= 0x9F) return 0;  // C1 controls too
  return length;
}

// The length of the character at `at` when Quoted passes it as it stands, or 0.
std::size_t VisibleLength(std::string_view text, std::size_t at) {
  const unsigned char byte = static_cast<unsigned char>(text[at]);
  if (byte >= 0x20 && byte < 0x7F) return 1;
  return byte >= 0x80 ? CharacterLength(text, at) : 0;
}

void AppendHex(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out.append("\\x").append(1, kDigits[byte >> 4]).append(1, kDigits[byte & 0xF]);
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t characters = 0;
  std::size_t at = 0;
  while (at < text.size() && characters < kMostQuotedCharacters) {
    if (const std::size_t length = VisibleLength(text, at)) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      AppendHex(out, static_cast<unsigned char>(text[at]));
      ++at;
    }
    ++characters;
  }
  out.append(1, '"');
  if (at < text.size()) {
    out.insert(out.size() - 1, "...");
    out.append(" (" + std::to_string(text.size()) + " bytes)");
  }
  return out;
}

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t length = VisibleLength(text, at)) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      AppendHex(out, static_cast<unsigned char>(text[at++]));
    }
  }
  return out;
}

bool IsVisibleText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = VisibleLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string ShownName(std::string_view name) {
  const bool plain = !name.empty() && name.find('"') == std::string_view::npos && IsVisibleText(name);
  return plain ? std::string(name) : Quoted(name);
}

}  // namespace veltrano
