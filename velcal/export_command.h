// velcal export: the filled slots of a range of days as iCalendar, into one
// file (or standard output) or into a vdir of one file per event.
#pragma once

#include <string>
#include <vector>

#include "ical/vdir_writer.h"
#include "velcal/day_slots.h"
#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunExport(const Invocation& invocation);

// One vdir item per slot: "<uid>.ics" holding its VCALENDAR, stamped `stamp`.
std::vector<ical::VdirItem> VdirItemsOf(const std::vector<FilledSlot>& slots,
                                        const std::string& directoryId, const std::string& stamp);
// The files an export of `range` answers for: this data directory's UIDs of
// days in the range.
ical::VdirClaim ExportClaim(const std::string& directoryId, const DayRange& range);

}  // namespace veltrano::velcal
