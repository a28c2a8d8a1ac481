// Code-page conversion of slot texts. The decoder takes malformed UTF-8 (a
// stray continuation byte, a cut sequence, an overlong form) as one character
// the code page lacks, so it can neither loop nor read past the text.
#include "ical/slot_text.h"

#include <array>
#include <cstdint>
#include <optional>

#include "text/cp437.h"
#include "text/utf8.h"

namespace veltrano::ical {
namespace {

constexpr char32_t kMalformed = 0xFFFD;

// The next character of `text` from `pos`, which it moves past it.
char32_t DecodeNext(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    c = lead & 0x07;
  } else {
    return kMalformed;
  }
  for (int i = 0; i < more; ++i) {
    if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
      return kMalformed;
    }
    c = (c << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  }
  constexpr std::array<char32_t, 4> kSmallest = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[more] || c > 0x10FFFF) return kMalformed;
  return c;
}

// The screen shows bytes 1..31 and 127 as pictures; those pictures come back
// as the same bytes. Cp437FromUnicode knows the printable rest.
std::optional<std::uint8_t> PictureByte(char32_t c) {
  for (int byte = 1; byte < 32; ++byte) {
    if (Cp437ToUnicode(static_cast<std::uint8_t>(byte)) == c) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  if (Cp437ToUnicode(127) == c) return std::uint8_t{127};
  return std::nullopt;
}

std::optional<std::uint8_t> ByteFor(char32_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c < 32 || c == 127) return std::uint8_t{' '};  // a line break inside a summary
  if (auto byte = Cp437FromUnicode(c)) return byte;
  return PictureByte(c);
}

}  // namespace

std::string SlotTextToUtf8(std::string_view slotBytes) {
  std::string utf8;
  AppendSlotTextUtf8(utf8, slotBytes);
  return utf8;
}

void AppendSlotTextUtf8(std::string& utf8, std::string_view slotBytes) {
  std::size_t length = slotBytes.size();
  while (length > 0 && (slotBytes[length - 1] == ' ' || slotBytes[length - 1] == '\0')) --length;
  std::size_t i = 0;
  while (i < length) {
    std::size_t ascii = i;  // printable ASCII shows as itself: taken a run at a time
    while (ascii < length && slotBytes[ascii] >= 32 && slotBytes[ascii] < 127) ++ascii;
    utf8.append(slotBytes.substr(i, ascii - i));
    if (ascii == length) break;
    AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(slotBytes[ascii])));
    i = ascii + 1;
  }
}

SlotTextResult SlotTextFromUtf8(std::string_view utf8) {
  SlotTextResult result;
  std::size_t pos = 0;
  while (pos < utf8.size() && result.bytes.size() < static_cast<std::size_t>(kSlotWidth)) {
    const auto byte = ByteFor(DecodeNext(utf8, pos));
    if (!byte) result.substituted = true;
    result.bytes += static_cast<char>(byte.value_or('?'));
  }
  // Blanks past the last slot column would only pad the slot: they are no cut.
  result.cut = utf8.find_first_not_of(" \t\r\n", pos) != std::string_view::npos;
  return result;
}

}  // namespace veltrano::ical
