// The glance bar: row 9, columns 33..65, one column per half hour of the day,
// full or half blocks for the filled quarter hours of a day record.
#pragma once

#include "console/screen.h"
#include "store/day_record.h"

namespace veltrano {

void DrawGlanceBar(Screen& screen, const DayRecord& record);

}  // namespace veltrano
