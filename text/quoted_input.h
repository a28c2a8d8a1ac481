// Input quoted in a message: whatever a file or a user gave is shown between
// double quotes, with every byte that could steer a terminal (C0 and C1
// controls, DEL, and bytes that are no UTF-8) written visibly as \xNN, and a
// long text cut with its length said.
// Invariant: the result holds no control byte and no invalid UTF-8, and is at
// most a few hundred bytes whatever the input's size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrano {

// Characters of a quote kept before it is cut.
inline constexpr std::size_t kMostQuotedCharacters = 80;

// `"text"`, or `"first characters..." (N bytes)` for a longer text.
std::string Quoted(std::string_view text);
// `text` with every byte Quoted would write as \xNN written so, neither quoted
// nor cut: a whole message, the last guard before the terminal.
std::string Visible(std::string_view text);
// Whether every byte of `text` is one Quoted passes as it stands (no
// control, well-formed UTF-8).
bool IsVisibleText(std::string_view text);
// A name (of a file, a UID) as messages show it: as it stands when it is
// visible text without a double quote, else Quoted, so the common name reads
// plainly and no name can steer the terminal.
std::string ShownName(std::string_view name);

}  // namespace veltrano
