// The planners velcal prints: a week on one landscape sheet (seven columns,
// Monday first, the 65 quarter hours from 07:00 am down the side) and a
// month as a grid of weeks. This is where every text goes and how large it
// is, worked out from the sheet and the face's proportions alone, without
// drawing, so that it can be checked on its own.
// Invariants: every box lies inside the printable margin; no two text boxes
// overlap; an appointment's box lies in its day's column, begins at its own
// quarter hour's row and ends before the next appointment of that day; a
// text is never given more lines than its box holds.
#pragma once

#include <string>
#include <vector>

#include "calendar/day_numbers.h"
#include "store/day_record.h"
#include "velcal/command_dates.h"

namespace veltrano::velcal {

// One filled line of the book: its day, its quarter hour (1..65) and text (UTF-8).
struct PlannerEntry {
  DayNumber day;
  int slot;
  std::string text;
};

// The face's size per point of font size: how tall a line is, and how wide
// an average character.
struct FaceProportions {
  double lineHeight = 1.17;
  double characterWidth = 0.55;
};

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double Right() const { return x + width; }
  double Bottom() const { return y + height; }
};

enum class TextRole { Heading, DayHeading, TimeLabel, Entry, More, DayNumber };

struct PlacedText {
  TextRole role;
  Box box;
  std::string text;
  double size;     // points
  int maxLines;    // what the box holds at that size
  bool inverse = false;  // white on the dark mark of today
  int slot = 0;    // an entry's quarter hour; 0 for other texts
  DayNumber day = 0;
};

struct Rule {
  double x1, y1, x2, y2;
  double width;  // points: hairlines
  double grey;   // 0 black .. 1 white
};

struct Shade {
  Box box;
  double grey;
};

struct PlannerSheet {
  double width = 0, height = 0;  // the sheet, landscape
  std::vector<Shade> shades;     // drawn first
  std::vector<Rule> rules;
  std::vector<Shade> covers;     // over the rules: an appointment's cell
  std::vector<Rule> marks;       // and the bar along its left edge
  std::vector<PlacedText> texts;
  // Where each day of the sheet lies (a week's column, a month's cell), and
  // the rows of the quarter hours of a week.
  std::vector<std::pair<DayNumber, Box>> days;
  std::vector<Box> slotRows;
};

inline constexpr double kPlannerMargin = 36;  // points: inside any printer's printable area
inline constexpr int kQuarterHours = kSlotCount;

// `entries` in any order; those outside the week are left out. `width` and
// `height` are the landscape sheet's.
PlannerSheet LayWeek(DayRange week, const std::vector<PlannerEntry>& entries, DayNumber today, double width,
                     double height, const FaceProportions& face);
PlannerSheet LayMonth(DayRange month, const std::vector<PlannerEntry>& entries, DayNumber today, double width,
                      double height, const FaceProportions& face);

// The ISO week number of the week that holds `day` (the week of the year's first Thursday is week 1).
int WeekNumber(DayNumber day);

}  // namespace veltrano::velcal
