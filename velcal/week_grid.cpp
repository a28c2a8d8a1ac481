// The week grid. Every slot byte is one glyph of the screen's code page, so
// widths are counted in bytes before the text becomes UTF-8.
#include "velcal/week_grid.h"

#include <array>
#include <set>

#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "text/trim.h"

namespace veltrano::velcal {
namespace {

// Draws a week as a boxed text table. The slots are first sorted into trimmed texts by day and
// slot; those texts then decide which hours appear, and each shown hour gives one row per slot,
// its cells cut or padded to a fixed width. Painting comes after fitting, so what it adds does not
// count in the width.
constexpr int kTimeWidth = 5;
constexpr int kDayWidth = 9;
constexpr int kDays = 7;
constexpr int kFirstWorkingHour = 9;
constexpr int kLastWorkingHour = 16;

// The week's texts by day (0 = Monday) and slot (1..65), trimmed.
using WeekTexts = std::array<std::array<std::string, kSlotCount + 1>, kDays>;

// The Monday of the week, which lies before the first day the screens show
// when the week is cut there.
int MondayOf(const DayRange& week) { return week.first - DaysSinceMonday(week.first); }

// Days count from Monday, not from week.first, so in a week cut to start on Wednesday that day
// still gets index 2. The Contains test keeps days of other weeks from indexing outside the array.
WeekTexts TextsOf(const DayRange& week, const std::vector<FilledSlot>& slots) {
  WeekTexts texts;
  for (const FilledSlot& slot : slots) {
    if (week.Contains(slot.day)) texts[slot.day - MondayOf(week)][slot.slot] = TrimBlanksAndNuls(slot.text.View());
  }
  return texts;
}

int HourOf(SlotIndex slot) { return SlotStartMinute(slot) / 60; }

// The set keeps the hours ascending and without repeats, which Draw needs to spot gaps.
std::set<int> ShownHours(const WeekTexts& texts) {
  std::set<int> hours;
  for (int hour = kFirstWorkingHour; hour <= kLastWorkingHour; ++hour) hours.insert(hour);
  for (const auto& day : texts) {
    for (SlotIndex k = 1; k <= kSlotCount; ++k) {
      if (!day[k].empty()) hours.insert(HourOf(k));
    }
  }
  return hours;
}

std::string DayHeading(DayNumber day) {
  const CalendarDate date = CalendarDateOf(day);
  char text[16];
  std::snprintf(text, sizeof text, " %s %02d", WeekdayName(WeekdayOf(day)).c_str(), date.day);
  return text;
}

std::vector<int> Widths() {
  std::vector<int> widths(kDays + 1, kDayWidth);
  widths[0] = kTimeWidth;
  return widths;
}

class WeekDrawing {
 public:
  WeekDrawing(const DayRange& week, const WeekTexts& texts, DayNumber today, const OutputStyle& style)
      : week_(week), texts_(texts), today_(today), style_(style), box_(GlyphsFor(style)) {}

  std::string Draw() {
    out_ = IsoDate(week_.first) + " to " + IsoDate(week_.last) + "\n";
    Line(Rule(box_, box_.topLeft, box_.topJoin, box_.topRight, Widths()));
    Headings();
    Line(Rule(box_, box_.leftJoin, box_.cross, box_.rightJoin, Widths()));
    int previous = -1;
    for (int hour : ShownHours(texts_)) {
      // With a text at 20:00 and none at 17 to 19, the hours run 16, 20 and a rule goes between
      // them; the starting -1 prevents a second rule below the headings.
      if (previous >= 0 && hour != previous + 1) Line(Rule(box_, box_.leftJoin, box_.cross, box_.rightJoin, Widths()));
      Hour(hour);
      previous = hour;
    }
    Line(Rule(box_, box_.bottomLeft, box_.bottomJoin, box_.bottomRight, Widths()));
    return out_;
  }

 private:
  void Line(const std::string& line) { out_ += line + "\n"; }

  void Headings() {
    std::string line = std::string(box_.vertical) + std::string(kTimeWidth, ' ');
    for (int d = 0; d < kDays; ++d) {
      const int day = MondayOf(week_) + d;
      // A day cut off the week keeps its column under a blank heading, so the columns still match
      // the day indexes of texts_.
      std::string heading = week_.Contains(static_cast<DayNumber>(day)) ? DayHeading(static_cast<DayNumber>(day)) : "";
      heading.resize(kDayWidth, ' ');
      line.append(box_.vertical).append(day == today_ ? Painted(heading, kReverse, style_) : heading);
    }
    Line(line.append(box_.vertical));
  }

  void Hour(int hour) {
    for (int minute = hour * 60; minute < hour * 60 + 60; minute += kSlotMinutes) {
      const std::optional<SlotIndex> slot = SlotHolding(minute);
      // The first minute without a slot ends the hour, so an hour only partly covered gets fewer
      // rows.
      if (!slot) return;
      std::string line = std::string(box_.vertical) + SlotClockText(*slot);
      for (int d = 0; d < kDays; ++d) {
        const std::string& text = texts_[d][*slot];
        const std::string cell = FittedText(text, kDayWidth, style_);
        line.append(box_.vertical).append(text.empty() ? cell : Painted(cell, kBold, style_));
      }
      Line(line.append(box_.vertical));
    }
  }

  const DayRange& week_;
  const WeekTexts& texts_;
  DayNumber today_;
  const OutputStyle& style_;
  const BoxGlyphs& box_;
  std::string out_;
};

}  // namespace

// At width 9, twelve bytes become eight plus the ellipsis; if just the eighth is blank, the
// ellipsis follows the seventh and one blank pads the end. The width must be at least 1 to hold
// the ellipsis.
std::string FittedText(std::string_view slotBytes, int width, const OutputStyle& style) {
  const std::size_t cells = static_cast<std::size_t>(width);
  const bool cut = slotBytes.size() > cells;
  std::string_view shown = cut ? slotBytes.substr(0, cells - 1) : slotBytes;
  std::string text = ical::SlotTextToUtf8(shown);  // without trailing blanks
  // Counted on the slot bytes, since one glyph can take several bytes in UTF-8. The trailing bytes
  // skipped here must be those the conversion drops, or the padding comes out wrong.
  std::size_t used = shown.find_last_not_of(std::string_view(" \0", 2)) + 1;  // npos + 1 = 0
  if (cut) {
    text.append(GlyphsFor(style).ellipsis);
    ++used;
  }
  return text.append(cells - used, ' ');
}

std::string WeekGrid(const DayRange& week, const std::vector<FilledSlot>& slots, DayNumber today,
                     const OutputStyle& style) {
  const WeekTexts texts = TextsOf(week, slots);
  return WeekDrawing(week, texts, today, style).Draw();
}

}  // namespace veltrano::velcal
