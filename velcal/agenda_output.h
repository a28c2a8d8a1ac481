// Slots as velcal prints them: "YYYY-MM-DD<TAB>HH:MM<TAB>TEXT" lines, the
// text in UTF-8 through the screen's code-page table without trailing blanks,
// or one JSON array of {"date", "time", "text"} objects.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "velcal/day_slots.h"

namespace veltrano::velcal {

std::string AgendaLine(DayNumber day, SlotIndex slot, std::string_view utf8Text);
void PrintAgendaLines(std::FILE* out, const std::vector<FilledSlot>& slots);
void PrintAgendaJson(std::FILE* out, const std::vector<FilledSlot>& slots);

}  // namespace veltrano::velcal
