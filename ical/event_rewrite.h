// A new text for an event that another program made, keeping everything else
// it holds (its start off the quarter-hour grid, its length, its time zone,
// its description, its alarms). The change is marked as calendar programs
// expect: DTSTAMP and LAST-MODIFIED say when it was made, and SEQUENCE goes up
// when the start moves (a change the other side must not take for a copy it
// already has). Done with libical's tree, so what comes out is iCalendar as
// libical writes it (CRLF, folded, escaped).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ical/slot_event.h"

namespace veltrano::ical {

struct EventRewrite {
  std::string_view summary;  // UTF-8
  std::string_view stamp;    // a UtcStampText: the time of the change
  // The slot whose local start the event moves to, when it moves. The length
  // stays; a time zone or UTC stays, the start written in it; an all-day
  // event moved to the day's first slot stays all-day on the new day.
  std::optional<SlotPlace> moveTo;
};

// `calendar` with its event `uid` changed so; nothing when the text does not
// parse or holds no such event.
std::optional<std::string> RewrittenEvent(std::string_view calendar, std::string_view uid,
                                          const EventRewrite& change);

}  // namespace veltrano::ical
