// The expansion's loop: show the day, decide, gather. The selected days go
// into one batch of the store (one lock, one sync), which finds each day afresh
// by its number under the exclusive lock, so what other copies wrote meanwhile
// stays. A day whose in-use marker is held cuts the batch: the days before it
// are written, the warning waits for its key with no lock held, and the day is
// written on its own after the key.
#include "repeat/expansion.h"

#include <optional>

#include "console/screen_primitives.h"
#include "errors/error_screens.h"
#include "repeat/refresh_pacer.h"
#include "repeat/slot_merge.h"
#include "store/day_batch.h"
#include "store/day_file.h"
#include "store/markers.h"

namespace veltrano {
namespace {

constexpr int kProgressForeground = 14;  // yellow on red
constexpr int kProgressBackground = 4;

void ShowProgress(Console& console, RefreshPacer& pacer, const std::string& date) {
  Screen& screen = console.screen;
  screen.Locate(kProgressRow, kProgressColumn);
  screen.SetColour(kProgressForeground, kProgressBackground);
  screen.Print(date);
  if (pacer.Due()) console.Refresh();
}

// The warning is for a day whose record another copy may write back whole.
bool InUseElsewhere(DayNumber day, DataDirectory& data) {
  if (!MarkerInUse(data, day)) return false;
  return static_cast<bool>(FindDayRecord(data, day));
}

// A write that failed at its sync may still have reached the file: the retry
// finds the slot as this run left it and does not put the text in again. The
// days in the file are counted, also those of the parts written before an
// [A]bort.
void WriteDays(ErrorHandler& handler, DayChanges& days, DataDirectory& data,
               ExpansionResult& result) {
  if (days.Empty()) return;
  try {
    handler.Run([&] { UpdateDayRecords(data, days); });
  } catch (const AbortRequested&) {
    result.daysWritten += static_cast<int>(days.Written());
    throw;
  }
  result.daysWritten += static_cast<int>(days.Size());
  days = DayChanges();
}

}  // namespace

ExpansionResult ExpandRepeatRule(Console& console, const RepeatRule& rule, SlotIndex slot,
                                 const std::string& text, int firstDay, int lastDay,
                                 DataDirectory& data) {
  ErrorHandler handler(console, HandlerPolicy::Repeat);
  RefreshPacer pacer;
  const DayChange putText = [&](DayRecord& record) { PutTextInFront(record.At(slot), text); };
  DayChanges pending;
  ExpansionResult result;
  try {
    for (int day = firstDay; day <= lastDay; ++day) {
      ShowProgress(console, pacer, FormatDate(day));
      if (!IsBookDay(day) || !RuleSelectsDay(rule, day)) continue;
      const auto selected = static_cast<DayNumber>(day);
      if (handler.Run([&] { return InUseElsewhere(selected, data); })) {
        WriteDays(handler, pending, data, result);
        handler.Handle(kErrorDayInUse);  // returns after the user's key
        DayChanges alone;
        alone.Add(selected, putText);
        WriteDays(handler, alone, data, result);
        continue;
      }
      pending.Add(selected, putText);
    }
    WriteDays(handler, pending, data, result);
  } catch (const AbortRequested& abort) {
    if (abort.policy != HandlerPolicy::Repeat) throw;
    result.end = ExpansionEnd::Aborted;
  }
  return result;
}

}  // namespace veltrano
