// Escaping and folding of content lines. A fold goes before the first byte of
// a UTF-8 character (never before a continuation byte 10xxxxxx), so a line may
// end a few octets short of 75.
#include "ical/content_lines.h"

#include <cstddef>

namespace veltrano::ical {
namespace {

constexpr std::size_t kMostOctets = 75;

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where a line that starts at `start` and may hold `room` octets is cut.
std::size_t FoldPoint(std::string_view line, std::size_t start, std::size_t room) {
  std::size_t end = start + room;
  if (end >= line.size()) return line.size();
  while (end > start && IsContinuationByte(line[end])) --end;
  return end == start ? start + room : end;  // no character start: never loop
}

}  // namespace

std::string EscapeText(std::string_view text) {
  std::string escaped;
  AppendEscapedText(escaped, text);
  return escaped;
}

void AppendEscapedText(std::string& escaped, std::string_view text) {
  std::size_t plain = 0;  // the start of the run of bytes that need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' && c != ';' && c != ',' && c != '\n') continue;
    escaped.append(text.substr(plain, i - plain)).append(1, '\\').append(1, c == '\n' ? 'n' : c);
    plain = i + 1;
  }
  escaped.append(text.substr(plain));
}

void AppendContentLine(std::string& out, std::string_view name, std::string_view value) {
  if (name.size() + 1 + value.size() <= kMostOctets) {  // most lines: no fold
    out.append(name).append(1, ':').append(value).append("\r\n");
    return;
  }
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append(1, ':').append(value);
  const std::string_view whole(line);
  std::size_t start = 0;
  std::size_t room = kMostOctets;
  while (true) {
    const std::size_t end = FoldPoint(whole, start, room);
    out.append(whole.substr(start, end - start));
    out.append("\r\n");
    if (end >= whole.size()) return;
    out.append(1, ' ');  // a continuation line's leading blank counts toward its 75
    start = end;
    room = kMostOctets - 1;
  }
}

}  // namespace veltrano::ical
