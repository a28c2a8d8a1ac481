// Expanding a recurrence rule into days: every day of a range is visited in
// order and shown in the progress box; every day the rule selects gets the text
// in front of its slot, through the store's one locked read-modify-write.
// Invariants: nothing waits for the user while vl.dat is locked (the in-use
// warning is shown and its key taken before the day's write); a retried write
// never puts the text in twice; day 0 is never written.
#pragma once

#include <string>

#include "console/console.h"
#include "repeat/repeat_rule.h"
#include "store/data_directory.h"
#include "store/day_record.h"

namespace veltrano {

enum class ExpansionEnd { Completed, Aborted };

struct ExpansionResult {
  ExpansionEnd end = ExpansionEnd::Completed;
  int daysWritten = 0;  // up to the end or the [A]bort
};

// Days firstDay..lastDay, both included (none when lastDay < firstDay); `text` is
// the 67 characters of the description. Errors go to repeat scheduling's error
// handler: [A]bort ends the run (the days written so far stay), [R]etry repeats
// the failed step.
ExpansionResult ExpandRepeatRule(Console& console, const RepeatRule& rule, SlotIndex slot,
                                 const std::string& text, int firstDay, int lastDay,
                                 DataDirectory& data);

// Where the visited date shows: the middle of the progress box's bottom frame.
inline constexpr int kProgressRow = 15;
inline constexpr int kProgressColumn = 35;

}  // namespace veltrano
