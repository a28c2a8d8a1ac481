// velcal print --week [DATE] | --month [DATE]: the week (Monday to Sunday)
// or the month that holds DATE (default today) as a planner on one landscape
// sheet, a PDF: into --pdf FILE (- for standard output), else to the printer
// destination as veltrano prints ($VELTRANO_PRINTER, /dev/lp0 where it can be
// written, else the default spooler queue).
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunPrint(const Invocation& invocation);

}  // namespace veltrano::velcal
