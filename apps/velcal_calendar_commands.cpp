// velcal-calendar's commands on iCalendar files and PDFs: run here.
#include "velcal/calendar_commands.h"
#include "velcal/export_command.h"
#include "velcal/import_command.h"
#include "velcal/print_command.h"
#include "velcal/sync_command.h"

namespace veltrano::velcal {

// Passes each command's invocation straight to its runner and returns that runner's int unchanged;
// velcal_hand_over.cpp defines the same four functions, so linking both files into one program
// would give duplicate definitions.
int CalendarImport(const Invocation& invocation) { return RunImport(invocation); }
int CalendarExport(const Invocation& invocation) { return RunExport(invocation); }
int CalendarSync(const Invocation& invocation) { return RunSyncCommand(invocation); }
int CalendarPrint(const Invocation& invocation) { return RunPrint(invocation); }

}  // namespace veltrano::velcal
