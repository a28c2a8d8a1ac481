// Writing iCalendar content lines: TEXT values escaped (backslash, semicolon,
// comma, newline), lines folded at 75 octets without splitting a UTF-8
// character, every line ended by CRLF.
// Invariant: every line appended is at most 75 octets before its CRLF, and
// unfolding (dropping each CRLF followed by one blank) gives back "NAME:VALUE".
#pragma once

#include <string>
#include <string_view>

namespace veltrano::ical {

// `text` as an iCalendar TEXT value.
std::string EscapeText(std::string_view text);
void AppendEscapedText(std::string& out, std::string_view text);

// Appends "name:value" folded, with its CRLF. `value` is already escaped.
void AppendContentLine(std::string& out, std::string_view name, std::string_view value);

}  // namespace veltrano::ical
