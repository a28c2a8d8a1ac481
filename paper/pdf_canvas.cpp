// cairo's PDF surface writes into a string; pango lays the text out with
// metrics unhinted, so advances are the font's own and a monospace line keeps
// its columns at any size.
#include "paper/pdf_canvas.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <stdexcept>

namespace veltrano {

// Owns the three library handles. Any of them may be null: when the constructor throws before the
// layout exists, and after Finish.
struct PdfCanvas::Cairo {
  cairo_surface_t* surface = nullptr;
  cairo_t* context = nullptr;
  PangoLayout* layout = nullptr;
  ~Cairo() {
    if (layout != nullptr) g_object_unref(layout);
    if (context != nullptr) cairo_destroy(context);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

namespace {

// The closure is the canvas's bytes_, so that string must keep its address and outlive the
// surface, which can still write while it is being finished or destroyed.
cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

PangoFontDescription* DescriptionOf(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, font.family.c_str());
  // An absolute size is in canvas units, here points. The ordinary size setter would scale by the
  // font map's resolution, so at 96 dpi a 12 would come out as 16.
  pango_font_description_set_absolute_size(description, font.size * PANGO_SCALE);
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

PangoAlignment PangoAlign(Align align) {
  switch (align) {
    case Align::Centre:
      return PANGO_ALIGN_CENTER;
    case Align::Right:
      return PANGO_ALIGN_RIGHT;
    case Align::Left:
      break;
  }
  return PANGO_ALIGN_LEFT;
}

// Pango counts in 1/1024 of a unit, so 0.5 becomes 512; smaller fractions are dropped.
int ToPango(double points) { return static_cast<int>(points * PANGO_SCALE); }

}  // namespace

PdfCanvas::PdfCanvas(const PaperSize& paper, bool landscape)
    : cairo_(std::make_unique<Cairo>()),
      width_(landscape ? paper.height : paper.width),
      height_(landscape ? paper.width : paper.height) {
  // Landscape only swaps the sides: a4 becomes 842 wide and 595 high.
  cairo_->surface = cairo_pdf_surface_create_for_stream(AppendTo, &bytes_, width_, height_);
  cairo_->context = cairo_create(cairo_->surface);
  // cairo_create returns a context even on failure and passes on the surface's error, so this one
  // test covers both calls.
  if (cairo_status(cairo_->context) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot draw a PDF");
  cairo_->layout = pango_cairo_create_layout(cairo_->context);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pango_layout_get_context(cairo_->layout), options);
  cairo_font_options_destroy(options);
  // The layout does not notice changes to its context by itself; without this call it could keep
  // metrics from the old font options.
  pango_layout_context_changed(cairo_->layout);
}

// Defined here because destroying the unique_ptr needs the complete Cairo type.
PdfCanvas::~PdfCanvas() = default;

namespace {

// Sets the layout for `box` and `text`; how many lines it shows.
void Prepare(PangoLayout* layout, const TextBox& box, std::string_view text) {
  // One layout serves all measuring and drawing, so each property is set on every call, also to
  // its neutral value. Otherwise the width or line limit of the previous box would carry over.
  PangoFontDescription* description = DescriptionOf(box.font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_alignment(layout, PangoAlign(box.align));
  if (box.width > 0) {
    pango_layout_set_width(layout, ToPango(box.width));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_width(layout, -1);
  }
  if (box.maxLines > 0 || box.height > 0) {
    // A negative height is a line count: pango ellipsizes the last line shown.
    pango_layout_set_ellipsize(layout, box.width > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    // A line limit takes precedence over a height: maxLines 2 gives -2, whatever box.height is.
    pango_layout_set_height(layout, box.maxLines > 0 ? -box.maxLines : ToPango(box.height));
  } else {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(layout, -1);
  }
}

// Reads the layout as Prepare left it, so it must follow Prepare for the same box. Heights come
// back in points, and the 0.01 allowance keeps rounding from marking a text that just fits as cut.
TextDrawn Extent(PangoLayout* layout, const TextBox& box) {
  TextDrawn drawn;
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  drawn.height = static_cast<double>(logical.height) / PANGO_SCALE;
  drawn.lines = pango_layout_get_line_count(layout);
  drawn.cut = pango_layout_is_ellipsized(layout);
  // A box too low for even one line shows nothing of it.
  if (box.height > 0 && drawn.height > box.height + 0.01) drawn.cut = true;
  return drawn;
}

}  // namespace

// Shares Prepare and Extent with Text, so the two agree on line breaks. Empty text still measures
// one line high here, whereas Text returns an empty result for it.
TextDrawn PdfCanvas::Measure(const TextBox& box, std::string_view utf8) {
  Prepare(cairo_->layout, box, utf8);
  return Extent(cairo_->layout, box);
}

TextDrawn PdfCanvas::Text(const TextBox& box, std::string_view utf8) {
  if (utf8.empty()) return {};
  Prepare(cairo_->layout, box, utf8);
  const TextDrawn drawn = Extent(cairo_->layout, box);
  // The height is compared again because cut is also true for ellipsized text that fits and must
  // be drawn.
  if (box.height > 0 && drawn.height > box.height + 0.01) return {0, 0, true};
  cairo_t* context = cairo_->context;
  cairo_set_source_rgb(context, box.grey, box.grey, box.grey);
  // Pango puts the layout's top left corner at this point, so box.y is the top of the text and not
  // its baseline.
  cairo_move_to(context, box.x, box.y);
  pango_cairo_show_layout(context, cairo_->layout);
  return drawn;
}

// Measuring ten letters and dividing spreads the rounding to Pango units over all of them. The
// result holds for every character only in a monospace font.
double PdfCanvas::CharacterWidth(const Font& font) { return TextWidth(font, "MMMMMMMMMM") / 10; }

double PdfCanvas::TextWidth(const Font& font, std::string_view utf8) {
  Prepare(cairo_->layout, TextBox{.font = font}, utf8);
  PangoRectangle logical{};
  pango_layout_get_extents(cairo_->layout, nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

// Half the height of two lines: 28.8 points for both give 14.4 for one.
double PdfCanvas::LineHeight(const Font& font) {
  Prepare(cairo_->layout, TextBox{.font = font}, "M\nM");
  PangoRectangle logical{};
  pango_layout_get_extents(cairo_->layout, nullptr, &logical);
  return static_cast<double>(logical.height) / PANGO_SCALE / 2;
}

void PdfCanvas::Line(double x1, double y1, double x2, double y2, double lineWidth, double grey) {
  cairo_t* context = cairo_->context;
  cairo_set_source_rgb(context, grey, grey, grey);
  cairo_set_line_width(context, lineWidth);
  cairo_move_to(context, x1, y1);
  cairo_line_to(context, x2, y2);
  cairo_stroke(context);
}

// The stroke is centred on the edge, so a lineWidth of 1 reaches 0.5 beyond the given box on each
// side. Fill stays within it.
void PdfCanvas::Rectangle(double x, double y, double w, double h, double lineWidth, double grey) {
  cairo_t* context = cairo_->context;
  cairo_set_source_rgb(context, grey, grey, grey);
  cairo_set_line_width(context, lineWidth);
  cairo_rectangle(context, x, y, w, h);
  cairo_stroke(context);
}

void PdfCanvas::Fill(double x, double y, double w, double h, double grey) {
  cairo_t* context = cairo_->context;
  cairo_set_source_rgb(context, grey, grey, grey);
  cairo_rectangle(context, x, y, w, h);
  cairo_fill(context);
}

// Call this between pages only, since Finish emits the last one: three pages take two calls, and a
// third would add a blank page.
void PdfCanvas::NextPage() { cairo_show_page(cairo_->context); }

std::string PdfCanvas::Finish() {
  cairo_show_page(cairo_->context);
  // Finishing writes the rest of the document through AppendTo, so the status is read and bytes_
  // handed out only afterwards.
  cairo_surface_finish(cairo_->surface);
  if (cairo_surface_status(cairo_->surface) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot finish the PDF");
  // The old surface is destroyed before bytes_ is moved away. The new handles are all null, so the
  // canvas must not be drawn on or measured with after this.
  cairo_ = std::make_unique<Cairo>();
  return std::move(bytes_);
}

}  // namespace veltrano
