// Times of day as velcal's command line takes them: "HH:MM" on the 24-hour
// clock ("9:30", "14:05") or on the 12-hour one with am or pm ("9:30am",
// "12:15PM", "9pm"). Midnight is "0:00" or "12:00am", noon "12:00" or "12:00pm".
#pragma once

#include <optional>
#include <string_view>

namespace veltrano::velcal {

// Minutes after midnight, or nothing for a text that is no such time.
std::optional<int> ParseClockTime(std::string_view text);

}  // namespace veltrano::velcal
