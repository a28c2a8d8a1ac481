// Escaping and folding of content lines. A fold goes before the first byte of
// a UTF-8 character (never before a continuation byte 10xxxxxx), so a line may
// end a few octets short of 75.
#include "ical/content_lines.h"

#include <cstddef>
#include <cstring>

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

// Where the line from `from` ends: the first byte of its break (LF, CR LF or
// a CR alone, as some programs still write), or npos while the break is not
// known whole: none held yet, or a CR held last that a LF may still follow.
std::size_t KnownBreak(std::string_view text, std::size_t from, bool more) {
  const std::size_t at = text.find_first_of("\r\n", from);
  if (at == std::string_view::npos) return at;
  if (more && text[at] == '\r' && at + 1 == text.size()) return std::string_view::npos;
  return at;
}

// Line breaks in `text`, a CR LF counted once.
int CountLineBreaks(std::string_view text) {
  int breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++breaks;
  }
  return breaks;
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

// Reads from the source until what is held from pos_ on holds a line break,
// or the source ends. The search goes on from where it stopped, and the
// bytes before pos_ are dropped once: a long line costs its length, once.
void ContentLineReader::FillLine() {
  if (source_ == nullptr) return;
  std::size_t searched = pos_;
  while (!ended_ && KnownBreak(held_, searched, true) == std::string_view::npos) {
    if (pos_ > 0) {
      held_.erase(0, pos_);
      pos_ = 0;
    }
    searched = held_.size();
    if (searched > 0 && held_[searched - 1] == '\r') --searched;  // is it a CR LF?
    char piece[64 * 1024];
    const std::size_t got = source_->Read(piece, sizeof piece);
    if (got == 0) {
      ended_ = true;
    } else if (const void* nul = std::memchr(piece, '\0', got)) {
      const std::string_view before(piece, static_cast<std::size_t>(static_cast<const char*>(nul) - piece));
      nulLine_ = number_ + 1 + CountLineBreaks(held_ + std::string(before));
      ended_ = true;
    } else {
      held_.append(piece, got);
    }
  }
  data_ = held_;
}

bool ContentLineReader::AtEnd() {
  FillLine();
  return nulLine_ != 0 || pos_ >= data_.size();
}

std::string_view ContentLineReader::PhysicalLine() {
  std::size_t end = KnownBreak(data_, pos_, false);
  if (end == std::string_view::npos) end = data_.size();
  const std::string_view line = data_.substr(pos_, end - pos_);
  const bool crlf = end + 1 < data_.size() && data_[end] == '\r' && data_[end + 1] == '\n';
  pos_ = end + (crlf ? 2 : 1);
  ++number_;
  return line;
}

bool ContentLineReader::Next(ContentLine& line) {
  if (AtEnd()) return false;
  if (!started_) {
    started_ = true;
    if (data_.substr(pos_).starts_with("\xEF\xBB\xBF")) pos_ += 3;
    if (AtEnd()) return false;
  }
  line.text.assign(PhysicalLine());
  line.number = number_;
  while (!AtEnd() && (data_[pos_] == ' ' || data_[pos_] == '\t')) {
    line.text.append(PhysicalLine().substr(1));  // appended, never rebuilt: linear
  }
  return true;
}

std::optional<ContentLineParts> SplitContentLine(std::string_view line) {
  const std::size_t nameEnd = line.find_first_of(";:");
  if (nameEnd == 0 || nameEnd == std::string_view::npos) return std::nullopt;
  bool quoted = false;
  for (std::size_t i = nameEnd; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) {
      return ContentLineParts{line.substr(0, nameEnd), line.substr(nameEnd, i - nameEnd),
                              line.substr(i + 1)};
    }
  }
  return std::nullopt;
}

std::string UpperName(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool NameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != upper[i]) return false;
  }
  return true;
}

std::optional<std::string_view> ParameterValue(std::string_view parameters, std::string_view name) {
  std::size_t at = 0;
  while (at < parameters.size() && parameters[at] == ';') {
    const std::size_t equals = parameters.find('=', at + 1);
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view itsName = parameters.substr(at + 1, equals - at - 1);
    std::size_t end = equals + 1;
    bool quoted = false;
    while (end < parameters.size() && (quoted || parameters[end] != ';')) {
      if (parameters[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string_view value = parameters.substr(equals + 1, end - equals - 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (NameIs(itsName, name)) return value;
    at = end;
  }
  return std::nullopt;
}

std::string UnescapeText(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  std::size_t plain = 0;  // the start of the run of bytes copied as they stand
  for (std::size_t i = 0; i + 1 < value.size(); ++i) {
    if (value[i] != '\\') continue;
    const char next = value[i + 1];
    if (next == '\0' || std::strchr("\\;,nN", next) == nullptr) continue;  // not an escape: kept as written
    text.append(value.substr(plain, i - plain)).append(1, next == 'n' || next == 'N' ? '\n' : next);
    plain = i + 2;
    ++i;
  }
  text.append(value.substr(plain));
  return text;
}

}  // namespace veltrano::ical
