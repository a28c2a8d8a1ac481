// `velcal remind`: runs until stopped, announcing each appointment once,
// MINUTES before it starts (see velcal/remind_plan.h for the rules). The loop
// is thin: a round reads the window the plan asks for, announces what is due
// and sleeps until the next one falls due or the book changes.
#pragma once

#include <cstdio>

#include "store/data_directory.h"
#include "velcal/invocation.h"
#include "velcal/remind_announce.h"
#include "velcal/remind_clock.h"

namespace veltrano::velcal {

struct Reminders {
  DataDirectory& data;
  Seconds before;
  RemindClock& clock;
  Announcer& announcer;
  std::FILE* err;  // what went wrong and what changed, one line each
};

// Returns when the clock says stop (the program's clock never does).
void RunReminders(const Reminders& reminders);

int RunRemind(const Invocation& invocation);

}  // namespace veltrano::velcal
