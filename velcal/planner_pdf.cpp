// Shades first, then the rules, then the texts, each in its box: pango wraps
// a text at the box's width and ends it with an ellipsis at its line limit.
#include "velcal/planner_pdf.h"

#include "paper/pdf_canvas.h"

namespace veltrano::velcal {
namespace {

constexpr const char* kFamily = "DejaVu Sans";
// A sample of ordinary text, for the width of an average character.
constexpr std::string_view kSample = "DENTIST AT NINE, lunch with Bob 12:30 (room 4b)";

struct RoleLook {
  bool bold;
  bool italic;
  double grey;
};

RoleLook LookOf(TextRole role) {
  switch (role) {
    case TextRole::Heading:
    case TextRole::DayHeading:
    case TextRole::DayNumber:
      return {true, false, 0};
    case TextRole::TimeLabel:
      return {false, false, 0.35};
    case TextRole::More:
      return {false, true, 0.3};
    case TextRole::Entry:
      break;
  }
  return {false, false, 0};
}

}  // namespace

FaceProportions PlannerFace() {
  constexpr double kSize = 100;  // measured large, where no rounding shows
  PdfCanvas canvas(*PaperSizeNamed("a4"));
  const Font font{kFamily, kSize};
  return {canvas.LineHeight(font) / kSize,
          canvas.TextWidth(font, kSample) / static_cast<double>(kSample.size()) / kSize};
}

std::string PlannerPdf(const PlannerSheet& sheet) {
  PdfCanvas canvas(PaperSize{"", sheet.width, sheet.height});
  for (const Shade& shade : sheet.shades) canvas.Fill(shade.box.x, shade.box.y, shade.box.width, shade.box.height, shade.grey);
  for (const Rule& rule : sheet.rules) canvas.Line(rule.x1, rule.y1, rule.x2, rule.y2, rule.width, rule.grey);
  for (const Shade& cover : sheet.covers) canvas.Fill(cover.box.x, cover.box.y, cover.box.width, cover.box.height, cover.grey);
  for (const Rule& mark : sheet.marks) canvas.Line(mark.x1, mark.y1, mark.x2, mark.y2, mark.width, mark.grey);
  for (const PlacedText& text : sheet.texts) {
    const RoleLook look = LookOf(text.role);
    canvas.Text(TextBox{.x = text.box.x,
                        .y = text.box.y,
                        .width = text.box.width,
                        .maxLines = text.maxLines,
                        .font = Font{kFamily, text.size, look.bold, look.italic},
                        .grey = text.inverse ? 1.0 : look.grey},
                text.text);
  }
  return canvas.Finish();
}

}  // namespace veltrano::velcal
