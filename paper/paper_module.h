// The PDF drawing (cairo and pango, which pull in some forty libraries) as a
// loadable part, veltrano-paper.so, so that a program that prints PDFs only
// now and then does not load them at every start. The part gives one table
// of the drawing functions its users call; both sides are built together, so
// the C++ types that cross it are the ones in paper/'s headers.
#pragma once

#include <string>
#include <vector>

#include "paper/paper_size.h"
#include "paper/text_pages.h"

namespace veltrano {

inline constexpr const char* kPaperModuleName = "veltrano-paper.so";
inline constexpr int kPaperModuleVersion = 1;

struct PaperModule {
  int version;  // kPaperModuleVersion of the build that made it
  std::string (*textPagesPdf)(const std::vector<TextPage>& pages, const PaperSize& paper);
};

}  // namespace veltrano

// The part's one entry, found by name.
extern "C" const veltrano::PaperModule* veltrano_paper_module();
