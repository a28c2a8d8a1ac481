// The dialog as a table of steps: each step draws, waits and returns the step
// that follows (the state table: accept moves on, Up goes back, Esc and F10
// leave). The description and the frequency survive going back; both lists
// open at their first entry every time.
#include "repeat/repeat_dialog.h"

#include <string>
#include <vector>

#include "console/input.h"
#include "console/key_codes.h"
#include "console/pick_list.h"
#include "console/screen_images.h"
#include "console/screen_primitives.h"
#include "console/sound.h"
#include "datefiles/date_picker.h"
#include "errors/error_screens.h"
#include "lineeditor/line_editor.h"
#include "repeat/cut_forecast.h"
#include "repeat/expansion.h"
#include "session/click_areas.h"
#include "session/date_texts.h"
#include "session/screen_kit.h"
#include "text/trim.h"

namespace veltrano {
namespace {

enum class Step {
  Frequency, Time, StartDate, EndDate, Description, Confirm, WarnOfCuts, Start, Leave, Done
};

constexpr int kValueColumn = 55;
constexpr int kStartRow = 7, kEndRow = 9, kFrequencyRow = 11, kTimeRow = 13;
constexpr int kDescriptionRow = 19, kDescriptionColumn = 7;
constexpr int kLegendRow = 22, kOpenMarkColumn = 28, kCloseMarkColumn = 52;
// The status row inside the frame, under the legend, and its colours.
constexpr int kStatusRow = 23, kStatusFirst = 2, kStatusLast = 79;
constexpr int kFrameInside = 0x1F;  // bright white on blue, as the image has it
// The inside of the "Calculating, Please Wait...." box: yellow on red.
constexpr int kWaitBoxRow = 14, kWaitBoxFirst = 26, kWaitBoxLast = 54;

// The pick lists' window and colours.
constexpr int kListTop = 4, kListLeft = 2, kListRows = 20;
constexpr int kListFrame = 30, kListFill = 17;

struct Dialog {
  explicit Dialog(const RepeatFields& repeat)
      : repeat(repeat), console(repeat.console), mode(PresentationFor(repeat.displayMode)) {}

  RepeatFields repeat;
  Console& console;
  int mode;
  std::vector<std::string> frequencies = FrequencyEntries();
  std::vector<std::string> times = TimeEntries();
  int frequency = 1;
  int time = 1;
  std::string startDate;
  std::string endDate;
  std::string description = std::string(kSlotWidth, ' ');
  ScreenSave saved;
};

bool Leaves(int key) { return key == kKeyEsc || key == kKeyF10; }

std::string Today(const Dialog& dialog) {
  return dialog.repeat.systemDate ? dialog.repeat.systemDate() : MachineDateText();
}

void WriteValue(Dialog& dialog, int row, std::string_view text) {
  Screen& screen = dialog.console.screen;
  screen.Locate(row, kValueColumn);
  screen.SetColour(14, 1);
  screen.Print(TrimBlanks(text));
}

void Paint(Dialog& dialog) { ShowScreen(dialog.console, images::RepeatScreen, dialog.mode); }

// The first `count` values in the order they are chosen: frequency, time,
// start date, end date.
void WriteChosen(Dialog& dialog, int count) {
  const std::string_view values[] = {dialog.frequencies[dialog.frequency - 1],
                                     dialog.times[dialog.time - 1], dialog.startDate,
                                     dialog.endDate};
  constexpr int kRows[] = {kFrequencyRow, kTimeRow, kStartRow, kEndRow};
  for (int i = 0; i < count; ++i) WriteValue(dialog, kRows[i], values[i]);
}

void RestoreScreen(Dialog& dialog) {
  MouseHide(dialog.console);
  RestoreRect(dialog.console.screen, kWholeScreen, dialog.saved);
  MouseShow(dialog.console);
}

// A list in its framed window at the left edge, opening at entry 1. Esc and
// F10 leave; any other ending takes the highlighted entry into `chosen`.
Step PickFromList(Dialog& dialog, const std::vector<std::string>& entries, int lastColumn,
                  int& chosen, Step next) {
  Screen& screen = dialog.console.screen;
  DrawBox(screen, {kListTop - 1, kListLeft - 1, kListTop + kListRows, lastColumn}, 2, kListFrame);
  FillRect(screen, {kListTop, kListLeft, kListTop + kListRows - 1, lastColumn - 1}, kListFill, ' ');
  const PickListResult picked = PickList(
      dialog.console, entries, {.top = kListTop, .left = kListLeft, .rowsPerColumn = kListRows});
  if (Leaves(picked.key)) return Step::Leave;
  chosen = picked.current;
  return next;
}

Step PickFrequency(Dialog& dialog) {
  return PickFromList(dialog, dialog.frequencies, 14, dialog.frequency, Step::Time);
}

Step PickTime(Dialog& dialog) {
  Paint(dialog);
  WriteChosen(dialog, 1);
  return PickFromList(dialog, dialog.times, 12, dialog.time, Step::StartDate);
}

Step PickStartDate(Dialog& dialog) {
  Paint(dialog);
  WriteChosen(dialog, 2);
  dialog.startDate = PickDate(dialog.console, Today(dialog));
  if (dialog.startDate.empty()) return Step::Leave;
  WriteValue(dialog, kStartRow, dialog.startDate);
  return Step::EndDate;
}

Step PickEndDate(Dialog& dialog) {
  dialog.endDate = PickDate(dialog.console, Today(dialog));
  if (dialog.endDate.empty()) return Step::Leave;
  Paint(dialog);  // the pickers drew over it
  WriteChosen(dialog, 4);
  return Step::Description;
}

void WriteMarks(Dialog& dialog, const char* open, const char* close, int foreground) {
  Screen& screen = dialog.console.screen;
  screen.SetColour(foreground, 1);
  screen.Locate(kLegendRow, kOpenMarkColumn);
  screen.Print(open);
  screen.Locate(kLegendRow, kCloseMarkColumn);
  screen.Print(close);
}

Step EditDescription(Dialog& dialog) {
  Console& console = dialog.console;
  WriteMarks(dialog, "  ", "  ", 1);
  std::string text(TrimBlanks(dialog.description));
  text.resize(kSlotWidth, ' ');
  WaitMouseRelease(console);
  const int exitCode =
      EditLine(console, text,
               {.row = kDescriptionRow, .col = kDescriptionColumn, .cursorCol = kDescriptionColumn,
                .upperCase = true})
          .key;
  MouseHide(console);
  dialog.description = text;
  MouseShow(console);
  if (exitCode == kKeyUp) return Step::Time;
  if (Leaves(exitCode)) return Step::Leave;
  return Step::Confirm;
}

// A key, or a click on "F1/Start" or "F10/Cancel" as its key.
int ConfirmationKey(Dialog& dialog) {
  const KeyOrClick pressed = WaitKeyOrClick(dialog.console);
  return pressed.code >= kClickLeft
             ? KeyForClick({legends::kRepeat}, pressed.code, pressed.row, pressed.col)
             : pressed.code;
}

// ">>" and "<<" blink around "F1/Start  F10/Cancel" while the key is awaited.
Step Confirm(Dialog& dialog) {
  WriteMarks(dialog, ">>", "<<", 27);
  for (;;) {
    const int key = ConfirmationKey(dialog);
    if (key == kKeyUp) return Step::Description;
    if (Leaves(key)) return Step::Leave;
    if (key == kKeyF1) return Step::WarnOfCuts;
    PlayErrorBeep(dialog.console);
  }
}

// `text` centred between the first and last column of `row`, over blanks.
void WriteCentred(Screen& screen, int row, int first, int last, int attribute,
                  const std::string& text) {
  FillRect(screen, {row, first, row, last}, attribute, ' ');
  screen.Locate(row, first + (last - first + 1 - static_cast<int>(text.size())) / 2);
  screen.SetColour(attribute % 16, attribute / 16);
  screen.Print(text);
}

std::string Days(int count) { return std::to_string(count) + (count == 1 ? " Day" : " Days"); }

CutForecast Forecast(const Dialog& dialog) {
  return ForecastCuts(RuleForFrequency(dialog.frequency), dialog.time, dialog.description,
                      ParseDate(dialog.startDate), ParseDate(dialog.endDate),
                      dialog.repeat.data);
}

// Nothing is cut unseen: when the text, put in front, would push some chosen
// days' old text past the slot's end, the status row says on how many; F1
// again writes, Esc (or Up) goes back to the text, F10 leaves.
Step WarnOfCuts(Dialog& dialog) {
  CutForecast forecast;
  try {
    ErrorHandler handler(dialog.console, HandlerPolicy::Repeat);
    forecast = handler.Run([&] { return Forecast(dialog); });
  } catch (const AbortRequested&) {
    return Step::Leave;
  }
  if (forecast.daysCut == 0) return Step::Start;
  Screen& screen = dialog.console.screen;
  WriteCentred(screen, kStatusRow, kStatusFirst, kStatusLast, MakeAttribute(14, 1),
               "Text Would Be Cut on " + std::to_string(forecast.daysCut) + " of " +
                   Days(forecast.chosenDays) + " - F1 Writes Anyway, Esc Goes Back");
  for (;;) {
    const int key = ConfirmationKey(dialog);
    if (key == kKeyF1) return Step::Start;
    if (key == kKeyF10) return Step::Leave;
    if (key == kKeyEsc || key == kKeyUp) {
      FillRect(screen, {kStatusRow, kStatusFirst, kStatusRow, kStatusLast}, kFrameInside, ' ');
      return Step::Description;
    }
    PlayErrorBeep(dialog.console);
  }
}

// In the box that showed the progress, until the next key or click.
void ShowDaysWritten(Dialog& dialog, int days) {
  WriteCentred(dialog.console.screen, kWaitBoxRow, kWaitBoxFirst, kWaitBoxLast,
               MakeAttribute(14, 4), Days(days) + " Written - Any Key");
  WaitKeyOrClick(dialog.console);
}

Step Start(Dialog& dialog) {
  RestoreScreen(dialog);
  ShowScreen(dialog.console, images::WaitScreen, dialog.mode);
  const RepeatRule rule = RuleForFrequency(dialog.frequency);
  const ExpansionResult result =
      ExpandRepeatRule(dialog.console, rule, dialog.time, dialog.description,
                       ParseDate(dialog.startDate), ParseDate(dialog.endDate), dialog.repeat.data);
  ShowDaysWritten(dialog, result.daysWritten);
  RestoreScreen(dialog);
  return Step::Done;
}

Step Leave(Dialog& dialog) {
  RestoreScreen(dialog);
  return Step::Done;
}

using StepFunction = Step (*)(Dialog&);

// Indexed by Step.
constexpr StepFunction kSteps[] = {PickFrequency, PickTime,   PickStartDate, PickEndDate,
                                   EditDescription, Confirm, WarnOfCuts, Start, Leave};

}  // namespace

void RunRepeatScheduling(RepeatFields repeat) {
  Dialog dialog(repeat);
  MouseHide(repeat.console);
  SaveRect(repeat.console.screen, kWholeScreen, dialog.saved);
  Paint(dialog);
  MouseShow(repeat.console);
  for (Step step = Step::Frequency; step != Step::Done;) {
    step = kSteps[static_cast<int>(step)](dialog);
  }
}

}  // namespace veltrano
