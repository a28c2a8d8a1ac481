// The PC character set (code page 437) as the terminal shows it: one Unicode
// glyph per byte (0 and 255 shown blank), the line-drawing letter of the VT100
// alternate character set where one fits, and a plain ASCII stand-in for
// terminals whose locale is not UTF-8. The table is total: every byte has all three.
#pragma once

#include <cstdint>
#include <optional>

namespace veltrano {

// The Unicode character that shows CP437 byte `byte`.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The VT100 alternate-character-set letter ('q' horizontal line, 'l' upper left
// corner, ...) that draws `byte`, or 0 where none does.
char Cp437AcsLetter(std::uint8_t byte);
// A printable ASCII character (32..126) that stands in for `byte`.
char Cp437AsciiFallback(std::uint8_t byte);
// The CP437 byte a typed character stands for: ASCII 32..126 as itself, the
// glyphs of 128..255 by the table; empty for controls and characters it lacks.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t character);

}  // namespace veltrano
