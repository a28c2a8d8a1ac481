// A PDF drawn page by page into memory with cairo, its text laid out by pango:
// the few things the printed pages need (text in a box, hairlines, grey
// fills). Coordinates are points from the top left corner of the sheet.
// Invariant: text never leaves its box: it is wrapped at its width and cut
// with an ellipsis at its height (or its line limit); what was not shown is
// reported, never silently lost.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "paper/paper_size.h"

namespace veltrano {

struct Font {
  std::string family = "DejaVu Sans";
  double size = 9;  // points
  bool bold = false;
  bool italic = false;
};

// The monospace family drawn for the code page's glyphs (box drawing, Latin-1).
inline constexpr const char* kMonospaceFamily = "DejaVu Sans Mono";

enum class Align { Left, Centre, Right };

struct TextBox {
  double x = 0, y = 0;  // top left
  double width = 0;     // 0: one line, never wrapped
  double height = 0;    // 0: as tall as the text
  int maxLines = 0;     // 0: as many as the height allows
  Font font;
  Align align = Align::Left;
  double grey = 0;      // 0 black .. 1 white
};

struct TextDrawn {
  double height = 0;   // of the lines shown
  int lines = 0;
  bool cut = false;    // some of the text did not fit
};

class PdfCanvas {
 public:
  // The first page is begun at once; `landscape` turns the sheet.
  explicit PdfCanvas(const PaperSize& paper, bool landscape = false);
  ~PdfCanvas();
  PdfCanvas(const PdfCanvas&) = delete;
  PdfCanvas& operator=(const PdfCanvas&) = delete;

  double width() const { return width_; }
  double height() const { return height_; }

  // `utf8` in the box; nothing drawn for an empty text.
  TextDrawn Text(const TextBox& box, std::string_view utf8);
  // What Text would show, without drawing.
  TextDrawn Measure(const TextBox& box, std::string_view utf8);
  // The advance of one character of `font` (for a monospace family).
  double CharacterWidth(const Font& font);
  // The width of `utf8` on one line.
  double TextWidth(const Font& font, std::string_view utf8);
  // The distance from one line's top to the next's.
  double LineHeight(const Font& font);

  void Line(double x1, double y1, double x2, double y2, double lineWidth = 0.25, double grey = 0);
  void Rectangle(double x, double y, double w, double h, double lineWidth = 0.25, double grey = 0);
  void Fill(double x, double y, double w, double h, double grey);

  void NextPage();
  // Ends the last page; the whole PDF. The canvas draws nothing afterwards.
  std::string Finish();

 private:
  struct Cairo;
  std::unique_ptr<Cairo> cairo_;
  double width_, height_;
  std::string bytes_;
};

}  // namespace veltrano
