// Read the range's filled lines once, lay the sheet out, draw it, send it.
#include "velcal/print_command.h"

#include "printer/printer_destination.h"
#include "ical/slot_text.h"
#include "paper/paper_size.h"
#include "printing/printer_output.h"
#include "velcal/day_slots.h"
#include "velcal/output_sink.h"
#include "velcal/planner_layout.h"
#include "velcal/planner_pdf.h"

namespace veltrano::velcal {
namespace {

// Takes a print command from its options to a finished PDF. RunPrint checks the options and the
// single date, which defaults to today, before it reads the book; the range then selects the
// filled slots, and the layout passes its sheet to PlannerPdf. The whole PDF is in memory before a
// file or printer is opened, so a failure while reading or drawing leaves the output untouched.
DayNumber DayOperand(const Invocation& invocation) {
  if (invocation.operands.size() > 1) throw CommandError("print takes one DATE at most");
  return invocation.operands.empty() ? invocation.now.today : DateArgument(invocation, invocation.operands[0]);
}

std::vector<PlannerEntry> EntriesOf(const std::vector<FilledSlot>& slots) {
  std::vector<PlannerEntry> entries;
  entries.reserve(slots.size());
  // The text is converted here because the layout counts characters by their UTF-8 bytes.
  for (const FilledSlot& slot : slots) entries.push_back({slot.day, slot.slot, ical::SlotTextToUtf8(slot.text.View())});
  return entries;
}

// The printer veltrano would print on, sent the PDF as it is.
void SendToPrinter(const Invocation& invocation, const std::string& pdf) {
  const std::string destination = DestinationForFormat(DefaultPrinterDestination(), PrintFormat::Pdf);
  PrinterOutput printer(destination, invocation.Data().path());
  printer.Add(pdf);
  printer.Finish();
}

}  // namespace

int RunPrint(const Invocation& invocation) {
  const bool week = invocation.options.Has("week");
  const bool month = invocation.options.Has("month");
  if (week && month) throw CommandError("print takes only one of --week and --month");
  if (!week && !month) throw CommandError("print needs one of --week and --month");
  const DayNumber day = DayOperand(invocation);
  const DayRange range = week ? WeekOf(day) : MonthOf(day);
  const PaperSize paper = SystemPaperSize();
  const std::vector<PlannerEntry> entries = EntriesOf(FilledSlotsIn(invocation.Data(), range));
  const auto lay = week ? LayWeek : LayMonth;
  // Height and width are swapped on purpose: the paper size is upright, the planner landscape.
  // PlannerFace measures the same font family that PlannerPdf draws with, so the estimated line
  // counts suit the printed text.
  const std::string pdf =
      PlannerPdf(lay(range, entries, invocation.now.today, paper.height, paper.width, PlannerFace()));
  if (const std::optional<std::string> file = invocation.options.Value("pdf")) {
    OutputSink sink(*file, invocation.out);
    sink.Buffer() = pdf;
    sink.Commit();
  } else {
    SendToPrinter(invocation, pdf);
  }
  return kExitDone;
}

}  // namespace veltrano::velcal
