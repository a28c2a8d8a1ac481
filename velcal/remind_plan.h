// What `velcal remind` announces and when, as a pure calculation over times
// in seconds since 1970 (UTC): no clock, no files. The loop around it reads
// the appointments of the window it asks for, hands them in with the time of
// the wake-up, announces what comes back and sleeps until the wake time.
//
// The rules: an appointment is due from MINUTES before its start; it is
// announced once, when due and not yet started. One that started while the
// program was not running its rounds (a suspend, a clock jumped forward) is
// still announced when it started at most MINUTES ago (at least a minute, so
// a late wake-up never loses one); older ones are only counted. One that
// started before the program did is never announced. A clock set back
// announces nothing twice: what was announced is remembered (in memory, for a
// day past its start) by date, slot and text, so a slot whose text changed
// is announced again with its new text.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/day_numbers.h"
#include "store/day_record.h"

namespace veltrano::velcal {

using Seconds = std::int64_t;  // since 1970-01-01 00:00 UTC

struct Appointment {
  DayNumber day;
  SlotIndex slot;
  std::string text;  // UTF-8, without trailing blanks
  Seconds startsAt;
};

// The appointments a round must be given: every one that starts from `from`
// to `to`, and after `to` at least the first one not yet announced (the one
// that sets the next wake-up), when there is one.
struct ReadWindow {
  Seconds from;
  Seconds to;
};

// Appointments that started while no round ran and are too old to announce.
struct Skipped {
  int count = 0;
  Seconds firstStart = 0;
  Seconds lastStart = 0;
};

struct Round {
  std::vector<Appointment> announce;  // in order of their starts
  Skipped skipped;
  // The next time something falls due among the appointments given; nothing
  // when none is left (the caller then wakes where its reading ended).
  std::optional<Seconds> wakeAt;
};

class RemindPlan {
 public:
  // `startedAt`: when the program started; `before`: MINUTES in seconds.
  RemindPlan(Seconds startedAt, Seconds before);

  ReadWindow WindowAt(Seconds now) const;
  bool Announced(const Appointment& appointment) const;
  // The round at `now` over `appointments` (sorted by start, covering
  // WindowAt(now)). Remembers what it announces.
  Round At(Seconds now, const std::vector<Appointment>& appointments);

  // What is remembered, for the memory benchmark and tests.
  std::size_t RememberedCount() const { return announced_.size(); }

 private:
  using Key = std::tuple<DayNumber, SlotIndex, std::string>;
  static Key KeyOf(const Appointment& appointment);
  Seconds MissedSpan() const;
  void Forget(Seconds now);

  Seconds before_;
  // Every appointment due by this time has had its round: announced, counted
  // as skipped, or left (it started before the program, or before it was
  // written).
  Seconds roundsUpTo_;
  std::set<std::pair<Seconds, Key>> announced_;  // by start, so the old ones go first
};

}  // namespace veltrano::velcal
