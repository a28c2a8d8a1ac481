// The planners' geometry. A week: the heading, a row of day headings, then
// 65 rows of quarter hours; an appointment's box runs from its own row down
// over the empty rows after it, as far as its text needs and never into the
// next appointment's row. A month: the heading, the weekday names, one row of
// cells a week; each day's lines one under the other, the last line saying
// how many did not fit.
#include "velcal/planner_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "store/slot_times.h"

namespace veltrano::velcal {
namespace {

// Works out, in points with y growing downward, where the parts of a week or month sheet go, and
// collects them in the lists of a PlannerSheet. LayWeek and LayMonth take the same course: SheetOf
// makes the empty sheet, FrameOf divides its height, ByDay groups the entries, and each day's
// column or cell is filled from that map. PlannerPdf draws one list after another, so the order of
// appending matters only within a list, where a later shade covers an earlier one.
constexpr double kHeadingSize = 13;
constexpr double kDayHeadingSize = 8;
constexpr double kLargestEntrySize = 7.5;
constexpr double kTimeColumn = 38;
constexpr double kPad = 2;
constexpr double kGridGrey = 0.45, kQuarterGrey = 0.78, kWeekendGrey = 0.92, kOutsideGrey = 0.96, kTodayGrey = 0.2;
constexpr double kHairline = 0.3, kFineHairline = 0.2;

// Counts the bytes that do not continue a UTF-8 sequence, so a two-byte letter such as 0xC3 0xA9
// counts once.
std::size_t Characters(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

int LinesHeld(double height, double size, const FaceProportions& face) {
  // The small addend keeps a quotient that rounding left just under a whole number from losing a
  // line. A negative height holds none.
  return std::max(0, static_cast<int>(std::floor(height / (size * face.lineHeight) + 1e-9)));
}

// The lines `text` takes at `size` in `width`, estimated from the average
// character (with room for words that do not fill their line).
int LinesWanted(const std::string& text, double width, double size, const FaceProportions& face) {
  // With width 100, size 7.5 and character width 0.55, 24.2 characters would fit; 0.85 of that,
  // rounded down, is 20, so 50 characters want 3 lines. The minimum of one keeps the division
  // below from meeting zero in a very narrow box.
  const double perLine = std::max(1.0, std::floor(width / (size * face.characterWidth) * 0.85));
  return std::max(1, static_cast<int>(std::ceil(static_cast<double>(Characters(text)) / perLine)));
}

std::string DayHeading(DayNumber day) {
  // A day outside the book still has its column in the week, but with an empty heading.
  if (!IsBookDay(day) && day != EmptiedRecordDay) return "";
  const CalendarDate date = CalendarDateOf(day);
  return WeekdayName(WeekdayOf(day)) + " " + std::to_string(date.day) + " " + MonthName(date.month);
}

std::string DateInFull(const CalendarDate& date, bool withYear) {
  std::string text = std::to_string(date.day) + " " + std::string(MonthNameInFull(date.month));
  return withYear ? text + " " + std::to_string(date.year) : text;
}

// "5 – 11 December 1994", "28 November – 4 December 1994", across a year each date whole.
std::string WeekDates(DayNumber monday) {
  const CalendarDate first = CalendarDateOf(monday);
  const CalendarDate last = CalendarDateOf(monday + 6);
  if (first.year != last.year) return DateInFull(first, true) + " \u2013 " + DateInFull(last, true);
  if (first.month != last.month) return DateInFull(first, false) + " \u2013 " + DateInFull(last, true);
  return std::to_string(first.day) + " \u2013 " + DateInFull(last, true);
}

// Each day's entries in slot order.
std::map<DayNumber, std::vector<const PlannerEntry*>> ByDay(const std::vector<PlannerEntry>& entries, DayRange range) {
  // The pointers lead into `entries`, which must stay alive and unchanged as long as the map is
  // used.
  std::map<DayNumber, std::vector<const PlannerEntry*>> days;
  for (const PlannerEntry& entry : entries) {
    if (range.Contains(entry.day) && entry.slot >= 1 && entry.slot <= kQuarterHours) days[entry.day].push_back(&entry);
  }
  // In slot order; of a quarter hour given twice, the first.
  for (auto& [day, list] : days) {
    // The sort must be stable, or the entry that unique keeps for a repeated slot would not be the
    // first one given. LayWeek also needs the slots to be distinct, since it takes the distance to
    // the next one as an upper limit of at least 1.
    std::stable_sort(list.begin(), list.end(), [](const PlannerEntry* a, const PlannerEntry* b) { return a->slot < b->slot; });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const PlannerEntry* a, const PlannerEntry* b) { return a->slot == b->slot; }),
               list.end());
  }
  return days;
}

// "+3 more": the lines of a day that did not fit.
std::string MoreText(int left) {
  char text[24];
  std::snprintf(text, sizeof text, "+%d more", left);
  return text;
}

bool IsWeekend(DayNumber day) {
  const int weekday = WeekdayOf(day);  // 1 Sunday .. 7 Saturday
  return weekday == 1 || weekday == 7;
}

PlacedText Text(TextRole role, Box box, std::string text, double size, const FaceProportions& face) {
  return PlacedText{role, box, std::move(text), size, std::max(1, LinesHeld(box.height, size, face))};
}

// Draws rows + 1 horizontal and columns + 1 vertical lines, so rowGrey is asked for 0 up to and
// including `rows`. The line width follows from an exact comparison with kGridGrey, so rowGrey
// must return that very constant to get the stronger line.
void AddGrid(PlannerSheet& sheet, double left, double top, double right, double bottom, int columns, int rows,
             const std::function<double(int)>& rowGrey) {
  const double columnWidth = (right - left) / columns;
  const double rowHeight = (bottom - top) / rows;
  for (int row = 0; row <= rows; ++row) {
    const double grey = rowGrey(row);
    sheet.rules.push_back({left, top + row * rowHeight, right, top + row * rowHeight,
                           grey == kGridGrey ? kHairline : kFineHairline, grey});
  }
  for (int column = 0; column <= columns; ++column) {
    sheet.rules.push_back({left + column * columnWidth, top, left + column * columnWidth, bottom, kHairline, kGridGrey});
  }
}

// The rows every planner has: the heading, the day headings, the grid below.
struct Frame {
  // Both planners unpack this by position in a structured binding, so a change in the order of the
  // fields would silently swap their values.
  double headingHeight, headerTop, headerHeight, bodyTop, bodyBottom;
};

// With a line height of 1.17 the heading takes 15.21, the day headings start at 36 + 15.21 + 4 =
// 55.21 and take 12.36, and the body starts at 67.57. The body gets whatever remains above the
// lower margin.
Frame FrameOf(double height, const FaceProportions& face) {
  Frame frame{};
  frame.headingHeight = kHeadingSize * face.lineHeight;
  frame.headerTop = kPlannerMargin + frame.headingHeight + 4;
  frame.headerHeight = kDayHeadingSize * face.lineHeight + 3;
  frame.bodyTop = frame.headerTop + frame.headerHeight;
  frame.bodyBottom = height - kPlannerMargin;
  return frame;
}

PlannerSheet SheetOf(double width, double height) {
  PlannerSheet sheet;
  sheet.width = width;
  sheet.height = height;
  return sheet;
}

}  // namespace

int WeekNumber(DayNumber day) {
  // A week belongs to the year its Thursday falls in. For Sunday 1 January 1995 that is 29
  // December 1994, 362 days after 1 January 1994, and 362 / 7 + 1 gives week 52.
  const DayNumber thursday = static_cast<DayNumber>(day - DaysSinceMonday(day) + 3);
  return (thursday - DayCountOfDate(CalendarDateOf(thursday).year, 1, 1)) / 7 + 1;
}

PlannerSheet LayWeek(DayRange week, const std::vector<PlannerEntry>& entries, DayNumber today, double width,
                     double height, const FaceProportions& face) {
  PlannerSheet sheet = SheetOf(width, height);
  const double m = kPlannerMargin;
  // The columns start on a Monday even if the range does not; entries are still filtered by the
  // range itself.
  const DayNumber monday = static_cast<DayNumber>(week.first - DaysSinceMonday(week.first));
  const auto [headingHeight, headerTop, headerHeight, bodyTop, bodyBottom] = FrameOf(height, face);
  const double rowHeight = (bodyBottom - bodyTop) / kQuarterHours;
  const double daysLeft = m + kTimeColumn;
  const double columnWidth = (width - m - daysLeft) / 7;
  // Keeps one line of text a little lower than one row, so that an entry with no free row after it
  // still fits. On a sheet 595 points high with line height 1.17, a row is 7.56 and the size
  // becomes 6.27.
  const double entrySize = std::min(kLargestEntrySize, rowHeight * 0.97 / face.lineHeight);

  sheet.texts.push_back(Text(TextRole::Heading, {m, m, width - 2 * m, headingHeight},
                             "Week " + std::to_string(WeekNumber(monday)) + "   " + WeekDates(monday), kHeadingSize,
                             face));
  for (int k = 1; k <= kQuarterHours; ++k) {
    const Box row{m, bodyTop + (k - 1) * rowHeight, width - 2 * m, rowHeight};
    sheet.slotRows.push_back(row);
    const bool hour = (k - 1) % 4 == 0;
    // Rows 1, 5, 9 and so on carry the full label. The others drop the first two characters of the
    // clock text and are indented instead, which makes the hours stand out.
    const std::string label = hour ? SlotTimeLabel(static_cast<SlotIndex>(k)) : SlotClockText(static_cast<SlotIndex>(k)).substr(2);
    const double indent = hour ? 0 : 14;
    sheet.texts.push_back(Text(TextRole::TimeLabel, {m + indent, row.y, kTimeColumn - indent - kPad, rowHeight}, label,
                               entrySize * 0.9, face));
  }

  const auto byDay = ByDay(entries, week);
  for (int column = 0; column < 7; ++column) {
    const DayNumber day = static_cast<DayNumber>(monday + column);
    const double x = daysLeft + column * columnWidth;
    sheet.days.push_back({day, Box{x, headerTop, columnWidth, bodyBottom - headerTop}});
    if (IsWeekend(day)) sheet.shades.push_back({{x, headerTop, columnWidth, bodyBottom - headerTop}, kWeekendGrey});
    PlacedText heading = Text(TextRole::DayHeading, {x + kPad, headerTop + 1, columnWidth - 2 * kPad, headerHeight - 1},
                              DayHeading(day), kDayHeadingSize, face);
    if (day == today) {
      // Has to come after the weekend shade, which would otherwise be filled over it on a Saturday
      // or Sunday. The heading turns white to stay readable on it.
      sheet.shades.push_back({{x, headerTop, columnWidth, headerHeight}, kTodayGrey});
      sheet.rules.push_back({x, bodyBottom, x + columnWidth, bodyBottom, 1.2, 0});
      heading.inverse = true;
    }
    heading.day = day;
    sheet.texts.push_back(heading);

    const auto found = byDay.find(day);
    if (found == byDay.end()) continue;
    const std::vector<const PlannerEntry*>& list = found->second;
    for (std::size_t at = 0; at < list.size(); ++at) {
      const PlannerEntry& entry = *list[at];
      // After the day's last entry the limit is one past the last slot, so its box may reach the
      // foot of the grid but not beyond.
      const int nextSlot = at + 1 < list.size() ? list[at + 1]->slot : kQuarterHours + 1;
      const double textWidth = columnWidth - 2 * kPad - 1.5;
      const double wanted = LinesWanted(entry.text, textWidth, entrySize, face) * entrySize * face.lineHeight;
      // Entries in slots 5 and 7 leave the first at most 2 rows: if its text wants 3 lines, about
      // 2.91 rows, it is rounded up to 3 and then cut to 2. The text's own line limit is later
      // taken from this cut box.
      const int rows = std::clamp(static_cast<int>(std::ceil(wanted / rowHeight - 1e-9)), 1, nextSlot - entry.slot);
      const Box cell{x, bodyTop + (entry.slot - 1) * rowHeight, columnWidth, rows * rowHeight};
      // A white fill hides the quarter-hour lines that run through the box, and the weekend shade
      // with them. It is slightly smaller than the cell so that the grid lines around it stay
      // visible.
      sheet.covers.push_back({{cell.x + 0.5, cell.y + 0.3, cell.width - 1, cell.height - 0.6}, 1});
      sheet.marks.push_back({cell.x + 1.2, cell.y + 0.6, cell.x + 1.2, cell.Bottom() - 0.6, 1.2, 0.15});
      PlacedText text = Text(TextRole::Entry, {cell.x + kPad + 1.5, cell.y, textWidth, cell.height}, entry.text,
                             entrySize, face);
      text.slot = entry.slot;
      text.day = day;
      sheet.texts.push_back(text);
    }
  }
  // Adding the grid after the entries does no harm: it goes into `rules`, which PlannerPdf draws
  // before the covers.
  AddGrid(sheet, daysLeft, bodyTop, width - m, bodyBottom, 7, kQuarterHours,
          [](int row) { return row % 4 == 0 ? kGridGrey : kQuarterGrey; });
  sheet.rules.push_back({m, bodyTop, daysLeft, bodyTop, kHairline, kGridGrey});
  // Carries the hour lines on through the time column, which the grid leaves out; the top line was
  // added just above.
  for (int row = 4; row < kQuarterHours; row += 4) {
    sheet.rules.push_back({m, bodyTop + row * rowHeight, daysLeft, bodyTop + row * rowHeight, kFineHairline, kGridGrey});
  }
  sheet.rules.push_back({daysLeft, headerTop, width - m, headerTop, kHairline, kGridGrey});
  return sheet;
}

PlannerSheet LayMonth(DayRange month, const std::vector<PlannerEntry>& entries, DayNumber today, double width,
                      double height, const FaceProportions& face) {
  PlannerSheet sheet = SheetOf(width, height);
  const double m = kPlannerMargin;
  const CalendarDate first = CalendarDateOf(month.first);
  const int lead = DaysSinceMonday(month.first);
  // Rounds up to whole weeks: 30 days starting on a Thursday give (3 + 30 + 6) / 7 = 5 rows, and
  // starting on a Sunday (6 + 30 + 6) / 7 = 6.
  const int weeks = (lead + (month.last - month.first + 1) + 6) / 7;
  const auto [headingHeight, headerTop, headerHeight, gridTop, gridBottom] = FrameOf(height, face);
  const double columnWidth = (width - 2 * m) / 7;
  const double cellHeight = (gridBottom - gridTop) / weeks;
  const double numberSize = 9;
  const double numberHeight = numberSize * face.lineHeight;
  const double entrySize = 6.5;
  const double lineHeight = entrySize * face.lineHeight;

  sheet.texts.push_back(Text(TextRole::Heading, {m, m, width - 2 * m, headingHeight},
                             std::string(MonthNameInFull(first.month)) + " " + std::to_string(first.year),
                             kHeadingSize, face));
  for (int column = 0; column < 7; ++column) {
    // Weekdays are numbered from 1 for Sunday, so column 0 becomes 2, Monday, and column 6 becomes
    // 1, Sunday.
    sheet.texts.push_back(Text(TextRole::DayHeading,
                               {m + column * columnWidth + kPad, headerTop + 1, columnWidth - 2 * kPad, headerHeight - 1},
                               std::string(WeekdayNameInFull((column + 1) % 7 + 1)),  // Monday first
                               kDayHeadingSize, face));
  }

  const auto byDay = ByDay(entries, month);
  for (int cell = 0; cell < weeks * 7; ++cell) {
    // The first `lead` cells fall before the month, and the cells after its last day run on into
    // the next one.
    const DayNumber day = static_cast<DayNumber>(month.first - lead + cell);
    const Box box{m + (cell % 7) * columnWidth, gridTop + (cell / 7) * cellHeight, columnWidth, cellHeight};
    // These cells are only shaded; they get no number and no place in `days`.
    if (!month.Contains(day)) {
      sheet.shades.push_back({box, kOutsideGrey});
      continue;
    }
    sheet.days.push_back({day, box});
    if (IsWeekend(day)) sheet.shades.push_back({box, kWeekendGrey});
    PlacedText number = Text(TextRole::DayNumber, {box.x + kPad, box.y + 1.5, columnWidth - 2 * kPad, numberHeight},
                             std::to_string(CalendarDateOf(day).day), numberSize, face);
    number.day = day;
    if (day == today) {
      sheet.shades.push_back({{box.x, box.y, box.width, numberHeight + 3}, kTodayGrey});
      number.inverse = true;
    }
    sheet.texts.push_back(number);

    const auto found = byDay.find(day);
    if (found == byDay.end()) continue;
    const std::vector<const PlannerEntry*>& list = found->second;
    const double top = box.y + numberHeight + 3;
    // Counts whole lines between the day number and the cell's lower edge, less one point. In a
    // very low cell this can be zero or negative.
    const int fit = static_cast<int>(std::floor((box.Bottom() - 1 - top) / lineHeight + 1e-9));
    const int count = static_cast<int>(list.size());
    // If not everything fits, the last line is kept for the count: 6 entries with room for 5 lines
    // show 4 and "+2 more". With room for one line, only the count appears.
    const int shown = count <= fit ? count : std::max(0, fit - 1);
    for (int at = 0; at < shown; ++at) {
      PlacedText text = Text(TextRole::Entry, {box.x + kPad, top + at * lineHeight, columnWidth - 2 * kPad, lineHeight},
                             SlotClockText(static_cast<SlotIndex>(list[at]->slot)) + " " + list[at]->text, entrySize, face);
      text.slot = list[at]->slot;
      text.day = day;
      sheet.texts.push_back(text);
    }
    // Without room for even one line, the count is left out too.
    if (shown < count && fit > 0) {
      sheet.texts.push_back(Text(TextRole::More, {box.x + kPad, top + shown * lineHeight, columnWidth - 2 * kPad, lineHeight},
                                 MoreText(count - shown), entrySize, face));
    }
  }
  // With one grey for all rows, every line of the month grid gets the same width.
  AddGrid(sheet, m, gridTop, width - m, gridBottom, 7, weeks, [](int) { return kGridGrey; });
  sheet.rules.push_back({m, headerTop, width - m, headerTop, kHairline, kGridGrey});
  return sheet;
}

}  // namespace veltrano::velcal
