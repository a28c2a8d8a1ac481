// The reminder's loop. A book that cannot be read (a directory made
// unreadable, a vl.dat of another user's swapped in) is said once; the
// reminders already read still come, and the book is tried again at the next
// change or after a minute.
#include "velcal/remind_command.h"

#include <algorithm>
#include <optional>

#include "store/io_error.h"
#include "velcal/remind_book.h"
#include "velcal/remind_watch.h"

namespace veltrano::velcal {
namespace {

constexpr Seconds kRetryAfter = 60;

std::string SkippedLine(const Skipped& skipped) {
  return "skipped " + std::to_string(skipped.count) +
         (skipped.count == 1 ? " appointment that started at " + LocalMoment(skipped.firstStart)
                             : " appointments that started from " + LocalMoment(skipped.firstStart) +
                                   " to " + LocalMoment(skipped.lastStart)) +
         ", while the clock jumped ahead";
}

class ReminderLoop {
 public:
  explicit ReminderLoop(const Reminders& reminders)
      : r_(reminders), plan_(reminders.clock.Now(), reminders.before), watch_(reminders.data) {}

  void Run() {
    std::optional<Seconds> wakeAt;
    Seconds lastRound = 0;
    bool read = false;
    do {
      const BookChanges changes = watch_.Drain();
      for (const std::string& message : changes.messages) Say(message);
      const Seconds now = r_.clock.Now();
      // Woken by another file of the directory, with nothing due: sleep on.
      const bool quiet = wakeAt && read && !changes.any && now >= lastRound && now < *wakeAt;
      if (!quiet) {
        read = Read(now);
        wakeAt = Announce(now, read);
        lastRound = now;
      }
      if (!r_.clock.Sleep(*wakeAt, watch_.fd())) return;
    } while (true);
  }

 private:
  // The round at `now` over what was last read; returns the next wake time.
  Seconds Announce(Seconds now, bool read) {
    const Round round = plan_.At(now, known_.appointments);
    for (const Appointment& appointment : round.announce) r_.announcer.Announce(appointment);
    if (round.skipped.count > 0) r_.announcer.Note(SkippedLine(round.skipped));
    Seconds wakeAt = round.wakeAt.value_or(known_.readUntil - r_.before);
    if (!read) wakeAt = std::min(wakeAt, now + kRetryAfter);
    return std::max(wakeAt, now + 1);  // nothing due now is left: never spin
  }

  bool Read(Seconds now) {
    try {
      known_ = ReadAppointments(r_.data, plan_.WindowAt(now),
                                [&](const Appointment& a) { return plan_.Announced(a); });
      if (!lastFailure_.empty()) Say(r_.data.DayFilePath() + " can be read again");
      lastFailure_.clear();
      return true;
    } catch (const std::exception& error) {  // IoError names the file and the cause
      if (error.what() != lastFailure_) Say(std::string(error.what()) + "; trying again");
      lastFailure_ = error.what();
      return false;
    }
  }

  void Say(const std::string& line) {
    std::fprintf(r_.err, "velcal: %s\n", line.c_str());
    std::fflush(r_.err);
  }

  const Reminders& r_;
  RemindPlan plan_;
  BookWatch watch_;
  BookReading known_{{}, 0};
  std::string lastFailure_;
};

}  // namespace

void RunReminders(const Reminders& reminders) { ReminderLoop(reminders).Run(); }

int RunRemind(const Invocation& invocation) {
  if (!invocation.operands.empty()) throw CommandError("remind takes no operands");
  const int minutes =
      invocation.options.Has("before") ? NumberOption(invocation, "before", 0, 24 * 60) : 10;
  const auto announcer =
      MakeAnnouncer(invocation.options.Value("exec"), invocation.out, invocation.err);
  SystemClock clock;
  RunReminders({invocation.Data(), Seconds{minutes} * 60, clock, *announcer, invocation.err});
  return kExitDone;
}

}  // namespace veltrano::velcal
