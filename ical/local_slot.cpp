// Slot arithmetic of local starts: slot k starts at 07:00 + 15 (k - 1) minutes.
#include "ical/local_slot.h"

#include <cstdio>

namespace veltrano::ical {
namespace {

// Converts between minutes after midnight and 1-based quarter-hour slots.
constexpr int kFirstMinute = 7 * 60;

}  // namespace

std::optional<SlotIndex> SlotOfStart(const LocalStart& start) {
  if (start.allDay) return SlotIndex{1};
  const int sinceFirst = start.minute - kFirstMinute;
  // The sign is tested first: 06:55 gives -5, and -5 / 15 truncates to 0, which would pass as slot
  // 1. 23:14 gives 974 / 15 = 64, so slot 65.
  if (sinceFirst < 0 || sinceFirst / 15 >= kSlotCount) return std::nullopt;
  return SlotIndex{sinceFirst / 15 + 1};
}

int SlotStartMinute(SlotIndex slot) { return kFirstMinute + 15 * (slot - 1); }

std::string SlotClockText(SlotIndex slot) {
  const int minute = SlotStartMinute(slot);
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
  return text;
}

}  // namespace veltrano::ical
