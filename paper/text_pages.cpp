// The grid: the line pitch fills the printable height with kTextPageLines
// lines; the font is as large as the pitch allows and 80 columns fit the
// width; the block of columns is centred across the sheet.
#include "paper/text_pages.h"

#include <algorithm>

#include "paper/pdf_canvas.h"

namespace veltrano {

std::string TextPagesPdf(const std::vector<TextPage>& pages, const PaperSize& paper) {
  PdfCanvas canvas(paper);
  const double pitch = (canvas.height() - 2 * kPrintableMargin) / kTextPageLines;
  // Measured at a size where no rounding shows, then scaled.
  constexpr double kMeasuredSize = 100;
  Font font{kMonospaceFamily, kMeasuredSize};
  const double widthPerPoint = canvas.CharacterWidth(font) / kMeasuredSize;
  const double heightPerPoint = canvas.LineHeight(font) / kMeasuredSize;
  font.size = std::min(pitch / heightPerPoint, (canvas.width() - 2 * kPrintableMargin) / kTextPageColumns / widthPerPoint);
  const double left = (canvas.width() - kTextPageColumns * widthPerPoint * font.size) / 2;

  bool first = true;
  for (const TextPage& page : pages) {
    for (std::size_t at = 0; at < page.size() || (at == 0 && page.empty()); ++at) {
      const int row = static_cast<int>(at % kTextPageLines);
      if (row == 0) {
        if (!first) canvas.NextPage();
        first = false;
      }
      if (at >= page.size()) break;
      canvas.Text(TextBox{.x = left, .y = kPrintableMargin + row * pitch, .font = font}, page[at]);
    }
  }
  return canvas.Finish();
}

}  // namespace veltrano
