// A new text for an event that another program made, keeping everything else
// it holds (its start off the quarter-hour grid, its length, its description,
// its alarms): only SUMMARY and DTSTAMP change. Done with libical's tree, so
// what comes out is iCalendar as libical writes it (CRLF, folded, escaped).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano::ical {

// `calendar` with the SUMMARY of its event `uid` set to `summary` (UTF-8) and
// its DTSTAMP to `stamp` (a UtcStampText); nothing when the text does not
// parse or holds no such event.
std::optional<std::string> WithNewSummary(std::string_view calendar, std::string_view uid,
                                          std::string_view summary, std::string_view stamp);

}  // namespace veltrano::ical
