// The expansion's loop: show the day, decide, write. The in-use marker is
// tested before the write and the warning waits for its key with no lock held;
// the write itself is UpdateDayRecord, which finds the day afresh by its
// number under the exclusive lock, so what other copies wrote meanwhile stays.
#include "repeat/expansion.h"

#include <optional>

#include "console/screen_primitives.h"
#include "errors/error_screens.h"
#include "repeat/refresh_pacer.h"
#include "repeat/slot_merge.h"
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
bool InUseElsewhere(DayNumber day, const std::string& fileName) {
  if (!MarkerInUse(day)) return false;
  DayRecord ignored;
  return FindDayRecord(fileName, day, ignored) != 0;
}

void WriteSelectedDay(ErrorHandler& handler, DayNumber day, SlotIndex slot,
                      const std::string& text, const std::string& fileName) {
  if (handler.Run([&] { return InUseElsewhere(day, fileName); })) {
    handler.Handle(kErrorDayInUse);  // returns after the user's key
  }
  // A write that failed at its sync may still have reached the file: the retry
  // finds the slot as this run left it and does not put the text in again.
  std::optional<Slot> written;
  handler.Run([&] {
    UpdateDayRecord(fileName, day, [&](DayRecord& record) {
      Slot& target = record.At(slot);
      if (written && target.View() == written->View()) return;
      PutTextInFront(target, text);
      written = target;
    });
  });
}

}  // namespace

ExpansionEnd ExpandRepeatRule(Console& console, const RepeatRule& rule, SlotIndex slot,
                              const std::string& text, int firstDay, int lastDay,
                              const std::string& fileName) {
  ErrorHandler handler(console, HandlerPolicy::Repeat);
  RefreshPacer pacer;
  try {
    for (int day = firstDay; day <= lastDay; ++day) {
      ShowProgress(console, pacer, FormatDate(day));
      // Day 0's word marks a deleted record: that day cannot be stored.
      if (day == 0 || !RuleSelectsDay(rule, day)) continue;
      WriteSelectedDay(handler, static_cast<DayNumber>(day), slot, text, fileName);
    }
  } catch (const AbortRequested& abort) {
    if (abort.policy != HandlerPolicy::Repeat) throw;
    return ExpansionEnd::Aborted;
  }
  return ExpansionEnd::Completed;
}

}  // namespace veltrano
