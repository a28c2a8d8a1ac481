// The week and month views: read the range's filled slots once, then draw.
// Exit status 1 when the range holds nothing (the grid is drawn all the same).
#include "velcal/calendar_views.h"

#include <string>

#include "velcal/agenda_output.h"
#include "velcal/month_grid.h"
#include "velcal/output_style.h"
#include "velcal/slot_listing.h"
#include "velcal/week_grid.h"

namespace veltrano::velcal {
namespace {

// The operands no longer hold the command's name, so one operand is the DATE and none means today.
// `command` serves only the message.
DayNumber DayOperand(const Invocation& invocation, std::string_view command) {
  if (invocation.operands.size() > 1) throw CommandError(std::string(command) + " takes one DATE at most");
  return invocation.operands.empty() ? invocation.now.today : DateArgument(invocation, invocation.operands[0]);
}

int Listed(bool any) { return any ? kExitDone : kExitNothing; }

void Print(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

}  // namespace

int RunWeek(const Invocation& invocation) {
  const DayRange week = WeekOf(DayOperand(invocation, "week"));
  // One read serves the listing, the grid and the exit status, so the three agree even if the book
  // changes meanwhile.
  const std::vector<FilledSlot> slots = FilledSlotsIn(invocation.Data(), week);
  if (invocation.options.Has("json") || invocation.options.Has("format")) {
    PrintSlots(invocation, slots);
  } else {
    Print(invocation.out, WeekGrid(week, slots, invocation.now.today, StyleFor(invocation.out)));
  }
  return Listed(!slots.empty());
}

int RunMonth(const Invocation& invocation) {
  const DayRange month = MonthOf(DayOperand(invocation, "month"));
  // A day gets its entry only through a filled slot, so empty counts mean that the month holds
  // nothing.
  DayCounts counts;
  for (const FilledSlot& slot : FilledSlotsIn(invocation.Data(), month)) ++counts[slot.day];
  // Only --json is tested here: the command table does not list --format for month, so
  // RefuseForeignOptions turns it away before this runs.
  if (invocation.options.Has("json")) {
    PrintDayCountsJson(invocation.out, month, counts);
  } else {
    Print(invocation.out, MonthGrid(month, counts, invocation.now.today, StyleFor(invocation.out)));
  }
  return Listed(!counts.empty());
}

}  // namespace veltrano::velcal
