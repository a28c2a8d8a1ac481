// velcal week [DATE] and velcal month [DATE]: the week (Monday to Sunday) or
// the month that holds DATE (default today) at a glance, as a grid for a
// terminal, or with --json as data.
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunWeek(const Invocation& invocation);
int RunMonth(const Invocation& invocation);

}  // namespace veltrano::velcal
