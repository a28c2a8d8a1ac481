// The glyphs come from the screen's own table.
#include "printing/job_formats.h"

#include "paper/paper_module_loader.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace veltrano {
namespace {

bool IsLayoutControl(char byte) { return byte == '\r' || byte == '\n' || byte == '\f'; }

bool HoldsText(const TextPage& page) {
  for (const std::string& line : page) {
    if (line.find_first_not_of(' ') != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string JobAsText(std::string_view job) {
  std::string text;
  // A starting size only: glyphs outside ASCII take two or three bytes, and the string grows when
  // they are many.
  text.reserve(job.size() + job.size() / 4);
  for (const char byte : job) {
    if (IsLayoutControl(byte)) {
      text += byte;
    } else {
      AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    }
  }
  return text;
}

std::vector<TextPage> JobPages(std::string_view job) {
  // One page from the start, so back() is valid and an empty job still gives a page, without
  // lines.
  std::vector<TextPage> pages(1);
  std::string line;
  bool lineBegun = false;
  for (const char byte : job) {
    if (byte == '\r') continue;
    if (byte == '\n' || byte == '\f') {
      // LF ends even an empty line, which keeps blank rows; a form feed ends one only if bytes
      // came since the last LF, so "A\r\n\f" gives one line, not two.
      if (byte == '\n' || lineBegun) pages.back().push_back(line);
      line.clear();
      lineBegun = false;
      if (byte == '\f') pages.emplace_back();
      continue;
    }
    AppendUtf8(line, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    lineBegun = true;
  }
  if (lineBegun) pages.back().push_back(line);
  // "A\f" leaves an empty second page, dropped here; a sole page stays even when blank.
  if (pages.size() > 1 && !HoldsText(pages.back())) pages.pop_back();
  return pages;
}

std::string JobAsPdf(std::string_view job, const PaperSize& paper) {
  return LoadedPaperModule().textPagesPdf(JobPages(job), paper);
}

}  // namespace veltrano
