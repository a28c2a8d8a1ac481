// Slots as velcal prints them: "YYYY-MM-DD<TAB>HH:MM<TAB>TEXT" lines, the
// text in UTF-8 through the screen's code-page table without trailing blanks,
// or one JSON array of {"date", "time", "text"} objects.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "velcal/day_slots.h"

namespace veltrano::velcal {

std::string AgendaLine(DayNumber day, SlotIndex slot, std::string_view utf8Text);
void PrintAgendaLines(std::FILE* out, const std::vector<FilledSlot>& slots);
// With `now`, each object also says how long "until" the slot starts.
void PrintAgendaJson(std::FILE* out, const std::vector<FilledSlot>& slots, const LocalNow* now = nullptr);
// Every day of `range` as {"date", "weekday", "count"}: how many lines it fills.
void PrintDayCountsJson(std::FILE* out, const DayRange& range, const std::map<DayNumber, int>& counts);
// A text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace veltrano::velcal
