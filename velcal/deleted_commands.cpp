// deleted and restore. A restore writes vl.dat first and takes the entry out
// of vl.del after, so a crash in between leaves it to be restored again (the
// merge finds its lines already there), never lost. A day that has no record
// gets the deleted record back byte for byte; a day that has one gets each
// deleted line joined in front of what it holds, as import joins; a line that
// would not fit keeps the entry in vl.del.
#include "velcal/deleted_commands.h"

#include <ctime>

#include "ical/slot_text.h"
#include "store/day_file.h"
#include "store/deleted_days.h"
#include "store/markers.h"
#include "store/slot_times.h"
#include "velcal/agenda_output.h"
#include "velcal/day_slots.h"
#include "velcal/slot_merge.h"

namespace veltrano::velcal {
namespace {

std::string FirstFilledLine(const DayRecord& record) {
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    if (record.At(k).IsFilled()) {
      return SlotClockText(k) + " " + ical::SlotTextToUtf8(record.At(k).View());
    }
  }
  return "(no appointments)";
}

std::string DateOrNone(DayNumber day) { return IsBookDay(day) ? IsoDate(day) : "(no day)  "; }

int FilledLines(const DayRecord& record) {
  int count = 0;
  for (SlotIndex k = 1; k <= kSlotCount; ++k) count += record.At(k).IsFilled() ? 1 : 0;
  return count;
}

std::string LineCount(const DayRecord& record) {
  const int count = FilledLines(record);
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// Every entry with every line it holds.
void PrintDeletedJson(std::FILE* out, const std::vector<DeletedDay>& entries) {
  std::string json = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DeletedDay& entry = entries[i];
    json += i == 0 ? "\n  " : ",\n  ";
    json += "{\"date\": " + (IsBookDay(entry.Day()) ? JsonString(IsoDate(entry.Day())) : std::string("null")) +
            ", \"deleted\": " + JsonString(LocalMoment(entry.deletedAt)) + ", \"lines\": [";
    bool first = true;
    for (SlotIndex k = 1; k <= kSlotCount; ++k) {
      if (!entry.record.At(k).IsFilled()) continue;
      json += first ? "" : ", ";
      json += "{\"time\": " + JsonString(SlotClockText(k)) +
              ", \"text\": " + JsonString(ical::SlotTextToUtf8(entry.record.At(k).View())) + "}";
      first = false;
    }
    json += "]}";
  }
  json += entries.empty() ? "]\n" : "\n]\n";
  std::fwrite(json.data(), 1, json.size(), out);
}

// Puts the deleted lines back: a line whose slot is empty now gets its 67
// bytes exactly as they were (leading blanks included), the others are joined
// in front. Returns the lines that did not fit.
std::vector<SlotIndex> MergeBack(DayRecord& record, const DayRecord& deleted) {
  std::vector<SlotIndex> left;
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    if (!deleted.At(k).IsFilled()) continue;
    if (!record.At(k).IsFilled()) {
      record.At(k) = deleted.At(k);
    } else if (MergeIntoSlot(record.At(k), deleted.At(k).View()) == MergeOutcome::TooLong) {
      left.push_back(k);
    }
  }
  return left;
}

}  // namespace

int RunDeleted(const Invocation& invocation) {
  if (!invocation.operands.empty()) throw CommandError("deleted takes no operands");
  const std::vector<DeletedDay> entries = ListDeletedDays(invocation.Data());
  const std::vector<DeletedDay> newestFirst(entries.rbegin(), entries.rend());
  if (invocation.options.Has("json")) {
    PrintDeletedJson(invocation.out, newestFirst);
  } else {
    for (const DeletedDay& entry : newestFirst) {
      const std::string line = DateOrNone(entry.Day()) + "\tdeleted " + LocalMoment(entry.deletedAt) + "\t" +
                               LineCount(entry.record) + "\t" + FirstFilledLine(entry.record) + "\n";
      std::fputs(line.c_str(), invocation.out);
    }
  }
  return entries.empty() ? kExitNothing : kExitDone;
}

int RunRestore(const Invocation& invocation) {
  if (invocation.operands.size() != 1) throw CommandError("restore takes one DATE");
  const DayNumber day = DateArgument(invocation, invocation.operands[0]);
  const auto entry = LatestDeletionOf(invocation.Data(), day);
  if (!entry) throw CommandError(IsoDate(day) + ": no deleted record of that day in vl.del", kExitNothing);
  if (MarkerInUse(invocation.Data(), day) && !invocation.options.Has("force")) {
    throw CommandError(IsoDate(day) + ": the day is open in another copy's editor (--force writes it)",
                       kExitNothing);
  }
  std::vector<SlotIndex> left;
  UpdateDayRecord(invocation.Data(), day, [&](DayRecord& record) {
    left = MergeBack(record, entry->record);
  });
  for (SlotIndex k : left) {
    std::fprintf(invocation.err,
                 "velcal: %s %s: the deleted line does not fit in front of what the slot holds; "
                 "it stays in vl.del\n",
                 IsoDate(day).c_str(), SlotClockText(k).c_str());
  }
  if (!left.empty()) return kExitNothing;
  RemoveDeletedDay(invocation.Data(), *entry);
  const DayRecord now = FindDayRecord(invocation.Data(), day).record;
  std::vector<FilledSlot> shown;
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    if (now.At(k).IsFilled()) shown.push_back({day, k, now.At(k)});
  }
  PrintAgendaLines(invocation.out, shown);
  return kExitDone;
}

}  // namespace veltrano::velcal
