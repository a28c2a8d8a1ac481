// How `velcal remind` announces: a COMMAND of the user's (--exec), a desktop
// notification, or a line on standard output. The appointment's date, time
// and text reach a COMMAND only as arguments and environment variables,
// never inside the command line: a text from the shared file is data, and no
// quoting in it can run anything.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "velcal/remind_plan.h"

namespace veltrano::velcal {

class Announcer {
 public:
  virtual ~Announcer() = default;
  virtual void Announce(const Appointment& appointment) = 0;
  // One line about the announcements themselves (the ones a jump skipped).
  virtual void Note(const std::string& line) = 0;
};

// COMMAND through `sh -c COMMAND velcal DATE TIME TEXT` (so $1 $2 $3), with
// VELTRANO_DATE, VELTRANO_TIME and VELTRANO_TEXT set; remind waits for it.
// notify-send when a desktop session is there (DBUS_SESSION_BUS_ADDRESS set
// and notify-send on PATH); else the agenda line on `out`. Failures of a
// command are said on `err`.
std::unique_ptr<Announcer> MakeAnnouncer(const std::optional<std::string>& command,
                                         std::FILE* out, std::FILE* err);

}  // namespace veltrano::velcal
