// agenda, next and search. agenda and next read the days they show through
// the day index; search reads every record's texts, as the search screen does
// (a day stored twice is searched twice), from vl.idx's copy where it holds
// one. next reads today and the days after it, in date order, until it finds one.
#include "velcal/agenda_commands.h"

#include <algorithm>

#include "ical/slot_text.h"
#include "store/day_file.h"
#include "store/slot_times.h"
#include "text/trim.h"
#include "velcal/slot_listing.h"
#include "velcal/time_until.h"

namespace veltrano::velcal {
namespace {

int Listed(bool any) { return any ? kExitDone : kExitNothing; }

// next --within: every slot that starts after the current minute and at most
// `minutes` from now. A run every `minutes` minutes thus covers the time from
// one run to the next exactly once: the run at 08:55 announces 09:00, the run
// at 09:00 does not announce it again.
int PrintDueWithin(const Invocation& invocation, int minutes) {
  const LocalNow now = invocation.now;
  const int lastDay =
      std::min<int>(now.today + (now.minute + minutes) / (24 * 60), LastFormattableDay);
  std::vector<FilledSlot> due =
      FilledSlotsIn(invocation.Data(), {now.today, static_cast<DayNumber>(lastDay)});
  std::erase_if(due, [&](const FilledSlot& slot) {
    const long until = MinutesUntil(slot, now);
    return until < 1 || until > minutes;
  });
  PrintSlots(invocation, due);
  return Listed(!due.empty());
}

// Every slot of every record that holds `text` (which ends in no blank), in
// date order and slot order: from the texts vl.idx holds compactly, so only
// they are read, not the records.
std::vector<FilledSlot> SlotsHolding(DataDirectory& data, std::string_view text) {
  std::vector<FilledSlot> found;
  VisitTextsHolding(data, text, [&](DayNumber day, SlotIndex slot, std::string_view held) {
    if (!IsBookDay(day)) return;  // emptied for deletion, or unreadable
    FilledSlot filled{day, slot, {}};
    filled.text.Assign(held);
    found.push_back(filled);
  });
  std::stable_sort(found.begin(), found.end(), [](const FilledSlot& a, const FilledSlot& b) {
    return a.day < b.day;
  });
  return found;
}

}  // namespace

int RunAgenda(const Invocation& invocation) {
  if (!invocation.operands.empty()) throw CommandError("agenda takes no operands");
  const DayRange range = RangeOption(invocation, {invocation.now.today, 1});
  const std::vector<FilledSlot> slots = FilledSlotsIn(invocation.Data(), range);
  PrintSlots(invocation, slots);
  return Listed(!slots.empty());
}

int RunNext(const Invocation& invocation) {
  if (!invocation.operands.empty()) throw CommandError("next takes no operands");
  const LocalNow now = invocation.now;
  if (invocation.options.Has("within")) {
    return PrintDueWithin(invocation, NumberOption(invocation, "within", 1, 60 * 24 * 366));
  }
  const std::optional<FilledSlot> found = FirstFilledSlot(
      invocation.Data(), {now.today, LastFormattableDay}, [&](const FilledSlot& slot) {
        return slot.day > now.today || SlotStartMinute(slot.slot) >= now.minute;
      });
  if (found) {
    PrintSlots(invocation, {*found}, Until::Shown);
    return kExitDone;
  }
  if (invocation.options.Has("json")) PrintSlots(invocation, {});
  return kExitNothing;
}

int RunSearch(const Invocation& invocation) {
  if (invocation.operands.size() != 1) throw CommandError("search takes one TEXT");
  // As the search screen's field takes it: in capitals, blanks at both ends dropped.
  const ical::SlotTextResult typed = ical::SlotTextFromUtf8(invocation.operands[0]);
  const std::string text(TrimBlanks(typed.bytes));
  if (text.empty()) throw CommandError("search needs a text that is not blank");
  if (typed.substituted) {  // a character no slot can hold
    PrintSlots(invocation, {});
    return kExitNothing;
  }
  std::vector<FilledSlot> found = SlotsHolding(invocation.Data(), text);
  PrintSlots(invocation, found);
  return Listed(!found.empty());
}

}  // namespace veltrano::velcal
