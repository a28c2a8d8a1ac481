// The printed schedule of one day, as the printer gets it: a heading, one line
// per quarter hour (all 65, or only those that hold text), "End of Report" and
// a form feed. Every line ends in CR LF.
// Invariant: a slot line is its 9-character time label and the whole 67-byte
// slot as stored, leading and trailing blanks kept.
#pragma once

#include <string>
#include <string_view>

#include "store/day_record.h"

namespace veltrano {

enum class ReportKind { FullSchedule, AppointmentsOnly };

// `dateText` is the appointment date text of row 25 ("MON  Dec. 05, 1994").
std::string ScheduleReport(const DayRecord& day, std::string_view dateText, ReportKind kind);

}  // namespace veltrano
