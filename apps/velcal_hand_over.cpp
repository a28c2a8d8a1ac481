// velcal's commands on iCalendar files and PDFs: each hands the command line
// over to velcal-calendar, so that velcal never loads libical, cairo or pango.
#include "velcal/calendar_commands.h"
#include "velcal/calendar_program.h"

namespace veltrano::velcal {

int CalendarImport(const Invocation& invocation) { HandOverToCalendarProgram(invocation); }
int CalendarExport(const Invocation& invocation) { HandOverToCalendarProgram(invocation); }
int CalendarSync(const Invocation& invocation) { HandOverToCalendarProgram(invocation); }
int CalendarPrint(const Invocation& invocation) { HandOverToCalendarProgram(invocation); }

}  // namespace veltrano::velcal
