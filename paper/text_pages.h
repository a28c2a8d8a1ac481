// Pages of fixed-width lines drawn as a line printer prints them: each page on
// a sheet of its own, each line at its own place in a grid of 80 columns and
// at least 72 lines in the sheet's printable area, in the monospace family.
// Invariant: a line is never moved sideways or cut; a page holding more lines
// than a sheet has goes on on the next sheet.
#pragma once

#include <string>
#include <vector>

#include "paper/paper_size.h"

namespace veltrano {

inline constexpr int kTextPageColumns = 80;
inline constexpr int kTextPageLines = 72;
// The margin kept free on every side: inside any printer's printable area.
inline constexpr double kPrintableMargin = 36;  // points (half an inch)

using TextPage = std::vector<std::string>;  // UTF-8 lines

// The PDF of `pages` (at least one sheet, blank when there is nothing).
std::string TextPagesPdf(const std::vector<TextPage>& pages, const PaperSize& paper);

}  // namespace veltrano
