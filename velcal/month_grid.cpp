// The month grid: a title row over the seven columns, the weekday names, then
// the weeks. A cell is the day of the month and, when the day holds
// appointments, the mark and the count ("14 ●3").
#include "velcal/month_grid.h"

#include <array>
#include <cstdio>

namespace veltrano::velcal {
namespace {

// Draws one month as text, appended line by line to a single string that is returned at the end.
// Weeks are walked by day number from the Monday on or before the first, and cells outside the
// month stay blank. Widths are counted in screen columns where a cell holds paint or a glyph.
constexpr int kCellWidth = 9;
constexpr int kDays = 7;
constexpr std::array<const char*, kDays> kHeadings = {" Mon", " Tue", " Wed", " Thu", " Fri", " Sat", " Sun"};

std::string Centred(const std::string& text, int width) {
  // For a width of 69 and a 10-byte title, 29 spaces go left and 30 right. Length is taken in
  // bytes, so the text should be plain ASCII.
  const int left = (width - static_cast<int>(text.size())) / 2;
  std::string line(static_cast<std::size_t>(std::max(left, 0)), ' ');
  line += text;
  line.resize(static_cast<std::size_t>(width), ' ');
  return line;
}

// Keeps references to the month, counts and style, so these must outlive it; MonthGrid draws
// within one expression.
class MonthDrawing {
 public:
  MonthDrawing(const DayRange& month, const DayCounts& counts, DayNumber today, const OutputStyle& style)
      : month_(month), counts_(counts), today_(today), style_(style), box_(GlyphsFor(style)) {}

  std::string Draw() {
    // Seven cells of 9 plus the six separators between them give 69; the outer borders make 71.
    const std::vector<int> whole = {kDays * (kCellWidth + 1) - 1};
    const std::vector<int> columns(kDays, kCellWidth);
    Line(Rule(box_, box_.topLeft, box_.horizontal, box_.topRight, whole));
    const CalendarDate date = CalendarDateOf(month_.first);
    Line(std::string(box_.vertical) + Centred(std::string(MonthNameInFull(date.month)) + " " +
                                                  std::to_string(date.year), whole[0]) +
         std::string(box_.vertical));
    Line(Rule(box_, box_.leftJoin, box_.topJoin, box_.rightJoin, columns));
    std::string headings;
    for (const char* heading : kHeadings) headings.append(box_.vertical).append(Padded(heading));
    Line(headings.append(box_.vertical));
    Line(Rule(box_, box_.leftJoin, box_.cross, box_.rightJoin, columns));
    // A month starting on a Wednesday begins two days early. One of 31 days starting on a Saturday
    // needs six rows.
    for (int monday = month_.first - DaysSinceMonday(month_.first); monday <= month_.last; monday += kDays) {
      Week(monday);
    }
    Line(Rule(box_, box_.bottomLeft, box_.bottomJoin, box_.bottomRight, columns));
    return out_;
  }

 private:
  void Line(const std::string& line) { out_ += line + "\n"; }

  static std::string Padded(std::string text) {
    text.resize(kCellWidth, ' ');
    return text;
  }

  void Week(int monday) {
    std::string line;
    for (int day = monday; day < monday + kDays; ++day) line.append(box_.vertical).append(Cell(day));
    Line(line.append(box_.vertical));
  }

  std::string Cell(int day) const {
    // Tested first, so the lookup below narrows only days of this month to DayNumber.
    if (day < month_.first || day > month_.last) return std::string(kCellWidth, ' ');
    char number[8];
    std::snprintf(number, sizeof number, " %2d", CalendarDateOf(day).day);
    std::string cell = day == today_ ? Painted(number, kReverse, style_) : std::string(number);
    // Columns are tallied by hand because the painted string's size can include bytes that take no
    // room on screen. A day with 3 lines uses 3 + 2 + 1 = 6 columns and gets 3 spaces; a count of
    // four digits fills the cell exactly.
    int used = 3;
    const auto count = counts_.find(static_cast<DayNumber>(day));
    if (count != counts_.end() && count->second > 0) {
      const std::string mark = std::string(" ") + std::string(box_.mark) + std::to_string(count->second);
      cell += Painted(mark, kBold, style_);
      used += 2 + static_cast<int>(std::to_string(count->second).size());
    }
    return cell.append(static_cast<std::size_t>(kCellWidth - used), ' ');
  }

  const DayRange& month_;
  const DayCounts& counts_;
  DayNumber today_;
  const OutputStyle& style_;
  const BoxGlyphs& box_;
  std::string out_;
};

}  // namespace

std::string MonthGrid(const DayRange& month, const DayCounts& counts, DayNumber today, const OutputStyle& style) {
  return MonthDrawing(month, counts, today, style).Draw();
}

}  // namespace veltrano::velcal
