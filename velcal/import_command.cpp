// Import: read and parse, place every start in its slot (or say why not),
// then write every day that changes in one batch under one lock. Everything skipped, cut or changed by the code page
// is said on stderr with its date, time and text, and makes the exit status 1.
#include "velcal/import_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "ical/calendar_reader.h"
#include "ical/local_slot.h"
#include "ical/slot_text.h"
#include "store/day_batch.h"
#include "store/day_file.h"
#include "store/file_ops.h"
#include "store/io_error.h"
#include "store/markers.h"
#include "store/named_path.h"
#include "store/slot_times.h"
#include "text/quoted_input.h"
#include "velcal/agenda_output.h"
#include "velcal/day_slots.h"
#include "velcal/slot_merge.h"

namespace veltrano::velcal {
namespace {

// The most bytes read as one calendar: far past any real one (a year of a
// busy office is a few megabytes), and a bound on what a read can cost.
constexpr std::size_t kLargestCalendar = std::size_t{64} << 20;

// Repeating events are expanded over a year from today unless told otherwise.
constexpr int kDefaultWindowDays = 366;
// Days looked up under one hold of the shared lock.
constexpr std::size_t kPlannedTogether = 1000;

// A start's text for its slot (CP437) and the summary the file gave, for
// messages, in one string; the summary only when it is not the same bytes
// (it is for plain ASCII), since a large file is planned whole before writing.
class Placement {
 public:
  Placement(SlotIndex slot, std::string_view text, std::string_view summary, bool withdraw)
      : slot(slot), withdraw(withdraw), textSize_(static_cast<std::uint32_t>(text.size())), bytes_(text) {
    if (summary != text) bytes_ += summary;
  }
  std::string_view Text() const { return std::string_view(bytes_).substr(0, textSize_); }
  std::string_view Summary() const { return bytes_.size() == textSize_ ? Text() : std::string_view(bytes_).substr(textSize_); }

  SlotIndex slot;
  bool withdraw;  // take the text back out of the slot (a METHOD:CANCEL)

 private:
  std::uint32_t textSize_;
  std::string bytes_;
};

// The placements of one day, in the order the file gave them.
using DayPlan = std::map<DayNumber, std::vector<Placement>>;

class Importer {
 public:
  explicit Importer(const Invocation& invocation) : in_(invocation) {}

  int Run() {
    if (in_.operands.size() != 1) throw CommandError("import takes one FILE (or - for standard input)");
    const std::string& name = in_.operands[0];
    BoundedInput input(OpenInput(name), name);
    const bool explicitRange = in_.options.Has("from") || in_.options.Has("to") ||
                               in_.options.Has("days");
    const DayRange range = RangeOption(in_, {in_.now.today, kDefaultWindowDays});
    ical::CalendarReading reading;
    try {
      reading = ical::ReadCalendar(input, {range.first, range.last});
    } catch (const ical::CalendarParseError& error) {
      throw CommandError(name + LineText(error.line()) + ": " + error.what() + " (nothing imported)");
    }
    for (const ical::ReadNote& note : reading.notes) Report(name + LineText(note.line) + ": " + note.text);
    if (reading.events.empty()) {
      Report(name + ": no events in it");
      return kExitNothing;
    }
    // Each event is let go once planned: the plan is what the days need.
    for (ical::CalendarEvent& event : reading.events) {
      Plan(event, explicitRange, range);
      event = {};
    }
    reading = {};
    PlanDays();
    if (!changes_.Empty()) UpdateDayRecords(in_.Data(), changes_);
    for (const std::string& what : withdrawn_) {
      if (changedMeanwhile_.count(what)) {
        Report("left alone " + what + ": cancelled, but another copy changed the slot meanwhile");
      } else {
        Tell(what + ": cancelled, taken out of its slot");
      }
    }
    Summarise(name);
    return reported_ ? kExitNothing : kExitDone;
  }

 private:
  // The input, opened: standard input for "-".
  static FileHandle OpenInput(const std::string& name) {
    if (name == "-") {
      const int in = ::dup(STDIN_FILENO);
      if (in < 0) throw CommandError("standard input: " + std::string(std::strerror(errno)));
      return FileHandle(in, "standard input");
    }
    // Walked under the owner rule of links; a directory is refused by name.
    FileHandle file = OpenNamedFile(name, O_RDONLY);
    const std::optional<struct stat> info = QuietStat(file);  // a size it cannot tell is bounded as it is read
    if (info && S_ISREG(info->st_mode) && static_cast<std::uintmax_t>(info->st_size) > kLargestCalendar) {
      throw CommandError(name + ": " + std::to_string(info->st_size) + " bytes, larger than " + Bound());
    }
    return file;
  }

  static std::string Bound() {
    return "the " + std::to_string(kLargestCalendar >> 20) + " MB velcal reads as one calendar (nothing imported)";
  }

  // The input read a piece at a time as the reader asks, with a bound: past
  // kLargestCalendar (or at a NUL byte, which the reader stops at) the read
  // ends at once, so /dev/zero or an endless pipe cost no more than a piece.
  class BoundedInput : public ical::TextSource {
   public:
    BoundedInput(FileHandle file, const std::string& name) : file_(std::move(file)), name_(name) {}
    std::size_t Read(char* buffer, std::size_t size) override {
      const std::size_t got = ReadNext(file_, buffer, size);
      read_ += got;
      if (read_ > kLargestCalendar) throw CommandError(name_ + ": more than " + Bound());
      return got;
    }

   private:
    FileHandle file_;
    const std::string& name_;
    std::size_t read_ = 0;
  };

  // A note of what was done as asked: said, but no reason for exit status 1.
  void Tell(const std::string& what) { std::fprintf(in_.err, "velcal: %s\n", what.c_str()); }

  static std::string LineText(int line) { return line > 0 ? ": line " + std::to_string(line) : ""; }

  void Report(const std::string& what) {
    Tell(what);
    reported_ = true;
  }

  static std::string Where(const ical::LocalStart& start) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", start.year, start.month,
                  start.dayOfMonth, start.minute / 60, start.minute % 60);
    return text;
  }

  void Plan(const ical::CalendarEvent& event, bool explicitRange, const DayRange& range) {
    const std::string quoted = Quoted(event.summary);
    for (const std::string& note : event.notes) Report(quoted + ": " + note);
    if (event.recurring && event.starts.empty()) {
      Report(quoted + " repeats, but not from " + IsoDate(range.first) + " to " +
             IsoDate(range.last) + " (--from and --to choose other days)");
    }
    for (const ical::LocalStart& start : event.starts) {
      const std::string what = Where(start) + " " + quoted;
      if (!IsBookDay(start.day)) {
        Report("skipped " + what + ": not a day the book can hold (" + BookDaysText() + ")");
        continue;
      }
      if (explicitRange && !event.recurring && !range.Contains(start.day)) continue;
      const auto slot = ical::SlotOfStart(start);
      if (!slot) {
        Report("skipped " + what + ": starts " +
               (start.minute < kFirstSlotMinute ? "before " + SlotTimeLabel(1) : "after " + SlotTimeLabel(kSlotCount)));
        continue;
      }
      if (event.cancelled && !event.withdrawn) {
        Report("skipped " + what + ": cancelled");
        continue;
      }
      if (event.summary.find_first_not_of(" \t") == std::string::npos) {
        Report((event.withdrawn ? "left alone " : "skipped ") + Where(start) +
               ": the event has no text" + (event.withdrawn ? " to take out of its slot" : ""));
        continue;
      }
      const ical::SlotTextResult text = ical::SlotTextFromUtf8(event.summary);
      if (event.withdrawn) {
        plan_[start.day].emplace_back(*slot, text.bytes, event.summary, /*withdraw=*/true);
        continue;
      }
      if (text.substituted) Report(what + ": a character the code page lacks became ?");
      if (text.cut) Report(what + ": cut to " + std::to_string(kSlotWidth) + " characters");
      plan_[start.day].emplace_back(*slot, text.bytes, event.summary, /*withdraw=*/false);
    }
  }

  // A cancellation takes out the text that importing its event put in: the
  // same text (as import makes it from the SUMMARY) in the slot of the same
  // start, alone or as one "|"-part. Import keeps no record of what it wrote,
  // so a slot whose text was changed since no longer holds it and stays.
  bool Withdraw(DayRecord& record, const Placement& p, bool report) {
    const bool removed = RemoveFromSlot(record.At(p.slot), p.Text()) == RemovalOutcome::Removed;
    const std::string what = IsoDate(record.Day()) + " " + SlotClockText(p.slot) + " " + Quoted(p.Summary());
    if (!report) {
      // Under the lock: another copy changed the slot since the plan read it.
      if (!removed) changedMeanwhile_.insert(what);
      return removed;
    }
    if (removed) {
      takenOut_.push_back(what);
    } else {
      Report("left alone " + what + ": cancelled, but the slot does not hold its text (changed since it was imported?)");
    }
    return removed;
  }

  // Merges the day's placements into `record`; says what could not go in.
  bool MergeDay(DayRecord& record, const std::vector<Placement>& placements, bool report) {
    bool changed = false;
    for (const Placement& p : placements) {
      if (p.withdraw) {
        changed = Withdraw(record, p, report) || changed;
        continue;
      }
      const MergeOutcome outcome = MergeIntoSlot(record.At(p.slot), p.Text());
      changed = changed || outcome == MergeOutcome::Written;
      if (report) Tally(outcome);
      if (outcome == MergeOutcome::TooLong && report) {
        Report("skipped " + IsoDate(record.Day()) + " " + SlotClockText(p.slot) + " " +
               Quoted(p.Summary()) + ": joined to what the slot holds it would pass " + std::to_string(kSlotWidth) +
               " characters");
      }
    }
    return changed;
  }

  // Every day of the plan against the file, a chunk of days under one lock
  // at a time (vl.dat opened once per chunk, or found absent once), and the
  // markers from one listing of the directory.
  void PlanDays() {
    marked_ = DaysWithMarkers(in_.Data());
    std::vector<DayNumber> chunk;
    const auto planChunk = [&] {
      LookUpDays(in_.Data(), chunk, [&](DayNumber day, const DayRecord* stored) {
        PlanDay(day, plan_.at(day), stored);
      });
      chunk.clear();
    };
    for (const auto& entry : plan_) {
      chunk.push_back(entry.first);
      if (chunk.size() == kPlannedTogether) planChunk();
    }
    if (!chunk.empty()) planChunk();
  }

  bool InUse(DayNumber day) const {
    return (!marked_ || marked_->count(day) != 0) && MarkerInUse(in_.Data(), day);
  }

  // Adds the day to the batch when the file does not hold its texts yet; the
  // batch merges again under the lock, against the record as it is then.
  void PlanDay(DayNumber day, const std::vector<Placement>& placements, const DayRecord* stored) {
    DayRecord now = stored != nullptr ? *stored : DayRecord::Blank();
    if (stored == nullptr) now.SetDay(day);
    DayRecord merged = now;
    takenOut_.clear();
    const Count before = count_;
    if (!MergeDay(merged, placements, /*report=*/true)) return;  // already there
    if (InUse(day) && !in_.options.Has("force")) {
      Report("skipped " + IsoDate(day) + ": the day is open in another copy's editor (--force writes it)");
      count_.placed = before.placed;
      return;
    }
    ++count_.days;
    withdrawn_.insert(withdrawn_.end(), takenOut_.begin(), takenOut_.end());
    if (in_.options.Has("dry-run")) {
      PrintChangedSlots(now, merged);
      return;
    }
    changes_.Add(day, [this, &placements](DayRecord& record) {
      MergeDay(record, placements, /*report=*/false);
    });
  }

  void Tally(MergeOutcome outcome) {
    if (outcome == MergeOutcome::Written) ++count_.placed;
    if (outcome == MergeOutcome::Unchanged) ++count_.there;
  }

  static std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  }

  // What went where: on standard output after an import, on standard error
  // after a dry run (whose standard output is the lines it would write).
  void Summarise(const std::string& name) {
    const bool dryRun = in_.options.Has("dry-run");
    std::string line = (name == "-" ? std::string("standard input") : name) + ": " + (dryRun ? "would put " : "") +
                       Counted(count_.placed, "event", "events") + " into " + Counted(count_.days, "day", "days");
    if (count_.there > 0) line += ", " + Counted(count_.there, "was", "were") + " there already";
    if (dryRun) {
      Tell(line);
    } else {
      std::fprintf(in_.out, "%s\n", line.c_str());
    }
  }

  void PrintChangedSlots(const DayRecord& before, const DayRecord& after) {
    std::vector<FilledSlot> changed;
    for (SlotIndex k = 1; k <= kSlotCount; ++k) {
      if (before.At(k).View() != after.At(k).View()) changed.push_back({after.Day(), k, after.At(k)});
    }
    PrintAgendaLines(in_.out, changed);
  }

  const Invocation& in_;
  DayPlan plan_;
  std::optional<std::set<DayNumber>> marked_;  // days with a marker file, when listed
  DayChanges changes_;
  std::vector<std::string> takenOut_;   // the day's cancellations, as planned
  std::vector<std::string> withdrawn_;  // every day's, said once the days are written
  std::set<std::string> changedMeanwhile_;  // those the locked write found changed
  bool reported_ = false;
  // Events (occurrences) put into slots or found there already; days written.
  struct Count {
    int placed = 0, there = 0, days = 0;
  } count_;
};

}  // namespace

int RunImport(const Invocation& invocation) { return Importer(invocation).Run(); }

}  // namespace veltrano::velcal
