// add: the text in capitals through the code page, into its slot in front of
// what the slot holds ("NEW|OLD", as import joins), or with --at-next-free
// into the first blank slot from TIME on. Everything that would lose or cut a
// text is refused before anything is written: a text past one slot, a join
// past it, a character the code page lacks, a day open in another copy's
// editor (unless --force). The write is the store's one locked
// read-modify-write; the slot is chosen again under the lock, so a slot
// another copy filled meanwhile is never overwritten.
#include "velcal/add_command.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "ical/slot_text.h"
#include "options/data_directory_rule.h"
#include "store/day_file.h"
#include "store/file_ops.h"
#include "store/markers.h"
#include "store/slot_times.h"
#include "text/quoted_input.h"
#include "text/trim.h"
#include "velcal/agenda_output.h"
#include "velcal/clock_times.h"
#include "velcal/slot_merge.h"

namespace veltrano::velcal {
namespace {

struct Request {
  DayNumber day;
  SlotIndex slot;        // of TIME
  std::string text;      // CP437, trimmed
  bool atNextFree;
};

// Where the text goes in `record` and what that slot holds then.
struct Placed {
  std::optional<SlotIndex> slot;  // nothing: no blank slot from TIME on
  MergeOutcome outcome = MergeOutcome::Unchanged;
};

std::string Joined(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) text += ' ';
    text += words[i];
  }
  return text;
}

SlotIndex SlotOfTime(const std::string& text) {
  const std::optional<int> minute = ParseClockTime(text);
  if (!minute) throw CommandError(Quoted(text) + " is not a time (HH:MM on the 24-hour clock, or 9:30am)");
  const std::optional<SlotIndex> slot = SlotHolding(*minute);
  if (!slot) {
    throw CommandError(Quoted(text) + ": the book's lines run from " + SlotTimeLabel(1) + " to " +
                       SlotTimeLabel(kSlotCount));
  }
  return *slot;
}

// UTF-8 characters: every byte that does not continue a sequence.
std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The first character of `utf8` the code page lacks (a byte that is no UTF-8
// counts as one), so that the refusal can name it.
std::string FirstUnshownCharacter(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, utf8.size() - at);
    const std::string_view character = utf8.substr(at, length);
    if (ical::SlotTextFromUtf8(character).substituted) return std::string(character);
    at += length;
  }
  return {};
}

// Blanks around the text are no part of it (a quoted " lunch" still fits).
std::string TextOfWords(const std::string& words) {
  const std::string_view typed = TrimBlanks(words);
  const ical::SlotTextResult text = ical::SlotTextFromUtf8(typed);
  const std::string trimmed(TrimBlanks(text.bytes));
  if (trimmed.empty()) throw CommandError("add needs a TEXT that is not blank");
  if (text.cut) {
    throw CommandError("the text has " + std::to_string(CharacterCount(typed)) + " characters: a line holds " +
                       std::to_string(kSlotWidth));
  }
  if (text.substituted) {
    throw CommandError("the text holds " + Quoted(FirstUnshownCharacter(typed)) +
                       ", a character the screens cannot show");
  }
  return trimmed;
}

// "9:30 pm" typed as two words would put "PM" in front of the text at 09:30,
// twelve hours off: refused, with the one word that says it.
void RefuseHalfDayApart(const std::string& time, const std::string& next) {
  std::string half = next;
  for (char& c : half) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if ((half == "am" || half == "pm") && ParseClockTime(time + half)) {
    throw CommandError(Quoted(time + " " + next) + ": write the time as one word (" + time + half + ")");
  }
}

Request Parse(const Invocation& invocation) {
  const std::vector<std::string>& words = invocation.operands;
  if (words.size() < 3) throw CommandError("add takes DATE TIME TEXT...");
  RefuseHalfDayApart(words[1], words[2]);
  return {DateArgument(invocation, words[0]), SlotOfTime(words[1]), TextOfWords(Joined(words, 2)),
          invocation.options.Has("at-next-free")};
}

bool IsBlank(const Slot& slot) { return TrimBlanksAndNuls(slot.View()).empty(); }

std::optional<SlotIndex> FirstBlankFrom(const DayRecord& record, SlotIndex from) {
  for (SlotIndex k = from; k <= kSlotCount; ++k) {
    if (IsBlank(record.At(k))) return k;
  }
  return std::nullopt;
}

// Puts the text into `record` (or says why it cannot go in).
Placed Place(const Request& request, DayRecord& record) {
  Placed placed;
  placed.slot = request.atNextFree ? FirstBlankFrom(record, request.slot) : request.slot;
  if (placed.slot) placed.outcome = MergeIntoSlot(record.At(*placed.slot), request.text);
  return placed;
}

std::string Where(const Request& request, SlotIndex slot) {
  return IsoDate(request.day) + " " + SlotClockText(slot);
}

// Refuses a placement that cannot be written.
void RefuseUnwritable(const Request& request, const Placed& placed) {
  if (!placed.slot) {
    throw CommandError(IsoDate(request.day) + " has no blank line from " +
                       SlotClockText(request.slot) + " on");
  }
  if (placed.outcome == MergeOutcome::TooLong) {
    throw CommandError(Where(request, *placed.slot) +
                       ": joined in front of what the line holds, the text would pass " + std::to_string(kSlotWidth) +
                       " characters (--at-next-free takes the first blank line)");
  }
}

void RefuseOpenDay(const Invocation& invocation, DayNumber day) {
  if (MarkerInUse(invocation.Data(), day) && !invocation.options.Has("force")) {
    throw CommandError(IsoDate(day) + " is open in another copy's editor (--force writes it all the same)");
  }
}

DayRecord CurrentRecord(DataDirectory& data, DayNumber day) {
  FoundRecord found = FindDayRecord(data, day);
  if (!found) found.record.SetDay(day);
  return found.record;
}

// The placement made again under the store's lock, on the record as it is
// then; `record` becomes the record as written.
Placed WriteLocked(DataDirectory& data, const Request& request, DayRecord& record) {
  Placed placed;
  UpdateDayRecord(data, request.day, [&](DayRecord& locked) {
    placed = Place(request, locked);
    record = locked;
  });
  return placed;
}

void PrintSlot(const Invocation& invocation, DayNumber day, SlotIndex slot, const DayRecord& record) {
  const std::string text = ical::SlotTextToUtf8(TrimBlanksAndNuls(record.At(slot).View()));
  const std::string line = AgendaLine(day, slot, text) + "\n";
  std::fputs(line.c_str(), invocation.out);
}

}  // namespace

int RunAdd(const Invocation& invocation) {
  const Request request = Parse(invocation);
  DataDirectory& data = invocation.Data();
  RefuseOpenDay(invocation, request.day);
  // A look first, so that a refusal writes nothing; the lock then decides.
  DayRecord record = CurrentRecord(data, request.day);
  Placed placed = Place(request, record);
  RefuseUnwritable(request, placed);
  if (placed.outcome == MergeOutcome::Written) {
    const bool newBook = !StatLinkAt(data.directory(), kDayFileName);
    placed = WriteLocked(data, request, record);
    RefuseUnwritable(request, placed);  // another copy filled the line meanwhile
    if (newBook) {
      std::fprintf(invocation.err, "velcal: a new appointment book in %s (vl.dat)\n",
                   ShownDataDirectory(data.path()).c_str());
    }
  }
  if (placed.outcome == MergeOutcome::Unchanged) {
    std::fprintf(invocation.err, "velcal: %s already holds that text\n", Where(request, *placed.slot).c_str());
  }
  PrintSlot(invocation, request.day, *placed.slot, record);
  return placed.outcome == MergeOutcome::Written ? kExitDone : kExitNothing;
}

}  // namespace veltrano::velcal
