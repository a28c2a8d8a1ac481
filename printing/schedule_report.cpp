// Building the report text; the layout of its lines is all here.
#include "printing/schedule_report.h"
#include "store/slot_times.h"

namespace veltrano {

namespace {

// Gathers a day's report in one string, heading first, then slots in time order, then the closing
// lines, and returns it without printing anything.
constexpr std::string_view kLineEnd = "\r\n";

void AddLine(std::string& report, std::string_view line) {
  report += line;
  report += kLineEnd;
}

}  // namespace

std::string ScheduleReport(const DayRecord& day, std::string_view dateText, ReportKind kind) {
  std::string report;
  AddLine(report, std::string("Appointment Schedule for ") + std::string(dateText));
  AddLine(report, "");
  AddLine(report, "Time   Person/Place/Description");
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    const Slot& slot = day.At(k);
    // With AppointmentsOnly, a day with no filled slot still gets its heading and closing lines.
    if (kind == ReportKind::AppointmentsOnly && !slot.IsFilled()) continue;
    AddLine(report, SlotTimeLabel(k) + ' ' + std::string(slot.View()));
  }
  AddLine(report, "");
  AddLine(report, "End of Report");
  // AddLine ends this one too, so the report's last three bytes are FF CR LF.
  AddLine(report, "\f");
  return report;
}

}  // namespace veltrano
