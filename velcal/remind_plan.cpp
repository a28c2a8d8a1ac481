// The reminder's rounds: which appointments are due, which were missed, and
// when the next one falls due.
#include "velcal/remind_plan.h"

#include <algorithm>

namespace veltrano::velcal {
namespace {

constexpr Seconds kMinute = 60;
constexpr Seconds kRememberedFor = 24 * 60 * 60;

}  // namespace

RemindPlan::RemindPlan(Seconds startedAt, Seconds before)
    : before_(before), roundsUpTo_(startedAt) {}

RemindPlan::Key RemindPlan::KeyOf(const Appointment& appointment) {
  return {appointment.day, appointment.slot, appointment.text};
}

Seconds RemindPlan::MissedSpan() const { return std::max(before_, kMinute); }

ReadWindow RemindPlan::WindowAt(Seconds now) const {
  // From the first start a round has not covered (or the missed span), to the
  // last start that is due now.
  return {std::min(roundsUpTo_ + before_, now - MissedSpan()), now + before_};
}

bool RemindPlan::Announced(const Appointment& appointment) const {
  return announced_.count({appointment.startsAt, KeyOf(appointment)}) != 0;
}

void RemindPlan::Forget(Seconds now) {
  while (!announced_.empty() && announced_.begin()->first < now - kRememberedFor) {
    announced_.erase(announced_.begin());
  }
}

Round RemindPlan::At(Seconds now, const std::vector<Appointment>& appointments) {
  Round round;
  for (const Appointment& appointment : appointments) {
    const Seconds due = appointment.startsAt - before_;
    if (Announced(appointment)) continue;
    if (due > now) {
      if (!round.wakeAt || due < *round.wakeAt) round.wakeAt = due;
      continue;
    }
    const bool started = appointment.startsAt < now;
    const bool hadItsRound = due <= roundsUpTo_;
    if (started && hadItsRound) continue;  // it started before the program, or before it was written
    if (started && appointment.startsAt < now - MissedSpan()) {
      Skipped& skipped = round.skipped;
      if (skipped.count++ == 0) skipped.firstStart = appointment.startsAt;
      skipped.lastStart = appointment.startsAt;
      continue;
    }
    round.announce.push_back(appointment);
    announced_.insert({appointment.startsAt, KeyOf(appointment)});
  }
  // Set back, the rounds start again from now: what they announced before is
  // remembered, and what was written since still has its round.
  roundsUpTo_ = now;
  Forget(now);
  return round;
}

}  // namespace veltrano::velcal
