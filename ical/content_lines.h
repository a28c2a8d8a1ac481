// iCalendar content lines, both ways. Writing: TEXT values escaped
// (backslash, semicolon, comma, newline), lines folded at 75 octets without
// splitting a UTF-8 character, every line ended by CRLF. Reading: folds
// undone, each line with the number of the line it starts on, split into
// name, parameters and value, TEXT unescaped exactly as written (blanks kept).
// Invariant: every line appended is at most 75 octets before its CRLF, and
// unfolding (dropping each CRLF followed by one blank) gives back "NAME:VALUE";
// reading touches each input byte a fixed number of times.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano::ical {

// `text` as an iCalendar TEXT value.
std::string EscapeText(std::string_view text);
void AppendEscapedText(std::string& out, std::string_view text);

// Appends "name:value" folded, with its CRLF. `value` is already escaped.
void AppendContentLine(std::string& out, std::string_view name, std::string_view value);

struct ContentLine {
  int number = 0;    // of the line it starts on, from 1
  std::string text;  // folds undone, without its line break
};

// Where a text comes from when it is not in memory whole: a file read piece
// by piece, so that what is held is one line, not the file.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to `size` further bytes into `buffer`; 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// The content lines of a text, one at a time. A line ends at LF, CR LF or a
// CR alone (older programs end lines so); a line that starts with a blank or
// a tab continues the one before it, without that first blank. A UTF-8 byte-order mark at the start
// is passed over. From a TextSource, a NUL byte ends the reading at once
// (NulLine says where).
class ContentLineReader {
 public:
  explicit ContentLineReader(std::string_view text) : data_(text) {}
  explicit ContentLineReader(TextSource& source) : source_(&source) {}
  // False at the end of the text (or at a NUL byte from a source).
  bool Next(ContentLine& line);
  // The number of the last line read (0 before the first).
  int LastLineNumber() const { return number_; }
  // The line of the NUL byte that ended a source's reading; 0 for none.
  int NulLine() const { return nulLine_; }

 private:
  void FillLine();
  bool AtEnd();
  std::string_view PhysicalLine();

  std::string_view data_;  // the text, or what of the source is held
  TextSource* source_ = nullptr;
  std::string held_;
  bool ended_ = false;
  bool started_ = false;
  std::size_t pos_ = 0;
  int number_ = 0;
  int nulLine_ = 0;
};

struct ContentLineParts {
  std::string_view name;        // as written; compare with NameIs
  std::string_view parameters;  // from the first ';' on, or empty
  std::string_view value;
};

// Nothing when the line has no ':' outside quoted parameter values, or no name.
std::optional<ContentLineParts> SplitContentLine(std::string_view line);

// A name (or a value such as METHOD's) in upper case, blanks at its end dropped.
std::string UpperName(std::string_view text);

// Names are case-insensitive: `name` against an upper-case `upper`.
bool NameIs(std::string_view name, std::string_view upper);

// The value of parameter `name` (upper case) in `parameters`, quotes removed.
std::optional<std::string_view> ParameterValue(std::string_view parameters, std::string_view name);

// A TEXT value as its writer meant it: \\ \; \, \n and \N undone, every other
// byte (leading and trailing blanks included) kept.
std::string UnescapeText(std::string_view value);

}  // namespace veltrano::ical
