// velcal import: every VEVENT of an iCalendar file into the slot of its local
// start, merged with what the slot holds. The whole file is parsed before
// anything is written; the days are written through the store's locked
// read-modify-write of many days at once; a day that a live copy is editing is left alone unless
// --force says otherwise.
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunImport(const Invocation& invocation);

}  // namespace veltrano::velcal
