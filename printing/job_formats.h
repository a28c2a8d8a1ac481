// A print job (the code page's bytes, lines ended in CR LF, a form feed
// ending each page) in the other forms a destination may want: UTF-8 text
// with the same line ends and form feeds, or a PDF with one sheet per page.
// Invariant: every byte but CR, LF and the form feed becomes the glyph the
// screen shows for it, so what is printed reads as what was typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "paper/paper_size.h"
#include "paper/text_pages.h"

namespace veltrano {

// The job in UTF-8; CR, LF and form feeds kept.
std::string JobAsText(std::string_view job);
// The job's pages as UTF-8 lines: a form feed ends a page, LF a line, CR is
// dropped. What follows the last form feed is a page only when it holds text.
std::vector<TextPage> JobPages(std::string_view job);
// Drawn by the PDF part (paper/paper_module_loader.h), loaded on the first
// call; throws PaperModuleError when it cannot be.
std::string JobAsPdf(std::string_view job, const PaperSize& paper);

}  // namespace veltrano
