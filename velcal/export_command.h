// velcal export: the filled slots of a range of days as iCalendar, into one
// file (or standard output) or into a vdir of one file per event.
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunExport(const Invocation& invocation);

}  // namespace veltrano::velcal
