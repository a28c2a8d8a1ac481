// velcal month: a month as a calendar, Monday first, one row a week; each day
// that holds appointments carries a mark and how many lines it fills. 71
// columns wide.
#pragma once

#include <map>
#include <string>

#include "velcal/command_dates.h"
#include "velcal/output_style.h"

namespace veltrano::velcal {

// Filled lines per day (days without any may be left out).
using DayCounts = std::map<DayNumber, int>;

std::string MonthGrid(const DayRange& month, const DayCounts& counts, DayNumber today, const OutputStyle& style);

}  // namespace veltrano::velcal
