// The commands that need libical, or cairo and pango: import, export, sync and
// print. velcal's command table runs them through these four, and each program
// links its own definitions of them: velcal-calendar's run the commands
// (apps/velcal_calendar_commands.cpp), velcal's hand the whole command line
// over to velcal-calendar (apps/velcal_hand_over.cpp). So velcal, which
// starts for every agenda and status-bar poll, loads none of those libraries.
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int CalendarImport(const Invocation& invocation);
int CalendarExport(const Invocation& invocation);
int CalendarSync(const Invocation& invocation);
int CalendarPrint(const Invocation& invocation);

}  // namespace veltrano::velcal
