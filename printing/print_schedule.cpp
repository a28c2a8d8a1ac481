// The printing steps: read the day, ask which report, print it. A failed read
// or print goes to the main error handler: [R]etry goes on from the first byte
// the printer did not take (the whole report again only where that cannot be
// known), [A]bort goes back to the main screen on today.
#include "printing/print_schedule.h"

#include <optional>

#include "console/input.h"
#include "console/key_codes.h"
#include "console/screen_images.h"
#include "console/sound.h"
#include "errors/error_screens.h"
#include "session/screen_kit.h"
#include "printing/printer_output.h"
#include "printing/schedule_report.h"
#include "store/day_file.h"

namespace veltrano {

namespace {

struct ChoiceKey {
  int key;
  ReportKind kind;
};

constexpr ChoiceKey kChoiceKeys[] = {
    {'F', ReportKind::FullSchedule},     {'f', ReportKind::FullSchedule},
    {'A', ReportKind::AppointmentsOnly}, {'a', ReportKind::AppointmentsOnly},
};

// The letters of "[F]ull Schedule" and "[A]ppointments Only" take a click of any button.
struct ChoiceCell {
  int row, col;
  ReportKind kind;
};

constexpr ChoiceCell kChoiceCells[] = {
    {14, 32, ReportKind::FullSchedule},
    {15, 32, ReportKind::AppointmentsOnly},
};

bool IsClick(int key) { return key >= kClickLeft && key <= kClickMiddle; }

std::optional<ReportKind> KindFor(int key, int row, int col) {
  for (const ChoiceKey& choice : kChoiceKeys) {
    if (choice.key == key) return choice.kind;
  }
  if (!IsClick(key)) return std::nullopt;
  for (const ChoiceCell& cell : kChoiceCells) {
    if (cell.row == row && cell.col == col) return cell.kind;
  }
  return std::nullopt;
}

// Found afresh by its day under one lock (another copy's deletion may have
// moved the records since the record number was taken); a day without a
// record prints blank and reads nothing.
DayRecord ReadDay(const PrintFields& printing) {
  if (printing.recordNumber == 0) return DayRecord::Blank();
  return FindDayRecord(printing.data, printing.currentDay).record;
}

// The box until Esc or a choice; anything else beeps and shows it again.
std::optional<ReportKind> AskReportKind(const PrintFields& printing) {
  Console& console = printing.console;
  for (;;) {
    MouseShow(console);
    WaitMouseRelease(console);
    ShowScreen(console, images::PrintChoiceScreen, PresentationFor(printing.displayMode));
    const KeyOrClick pressed = WaitKeyOrClick(console);
    MouseHide(console);
    if (pressed.code == kKeyEsc) return std::nullopt;
    if (const std::optional<ReportKind> kind = KindFor(pressed.code, pressed.row, pressed.col)) {
      return kind;
    }
    PlayErrorBeep(console);
  }
}

}  // namespace

void PrintSchedule(PrintFields printing) {
  ErrorHandler handler(printing.console, HandlerPolicy::Main, &printing.marker);
  const DayRecord day = handler.Run([&] { return ReadDay(printing); });
  const std::optional<ReportKind> kind = AskReportKind(printing);
  if (!kind) return;
  PrinterOutput printer(printing.printerPath, printing.data.path(), printing.printFormat);
  printer.Add(ScheduleReport(day, printing.apptText, *kind));
  handler.Run([&] { printer.Finish(); });
}

}  // namespace veltrano
