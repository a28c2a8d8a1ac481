// The time to a slot's start, in whole minutes, hours and days.
#include "velcal/time_until.h"

#include "store/slot_times.h"

namespace veltrano::velcal {
namespace {

// Works out a signed count of minutes from now to the slot's start, then words its size; the sign
// picks "in" or "ago".
constexpr long kDayMinutes = 24 * 60;

// Expects a count above zero. From a day up the remainder is dropped: 2879 gives "1 day" and 2880
// "2 days", while 125 gives "2 h 5 min".
std::string Span(long minutes) {
  if (minutes >= 2 * kDayMinutes) return std::to_string(minutes / kDayMinutes) + " days";
  if (minutes >= kDayMinutes) return "1 day";
  std::string span;
  if (minutes >= 60) span = std::to_string(minutes / 60) + " h";
  if (minutes % 60 != 0 || minutes < 60) {
    if (!span.empty()) span += ' ';
    span += std::to_string(minutes % 60) + " min";
  }
  return span;
}

}  // namespace

long MinutesUntil(const FilledSlot& slot, const LocalNow& now) {
  return (long{slot.day} - now.today) * kDayMinutes + SlotStartMinute(slot.slot) - now.minute;
}

std::string UntilText(const FilledSlot& slot, const LocalNow& now) {
  const long minutes = MinutesUntil(slot, now);
  if (minutes == 0) return "now";
  return minutes > 0 ? "in " + Span(minutes) : Span(-minutes) + " ago";
}

}  // namespace veltrano::velcal
