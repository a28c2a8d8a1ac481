// Slot arithmetic: slot k starts at 07:00 + 15 (k - 1) minutes.
#include "store/slot_times.h"

#include <cstdio>

namespace veltrano {

std::optional<SlotIndex> SlotHolding(int minute) {
  // The range check comes before the division, which truncates toward zero: 06:50 (minute 410)
  // would give -10 / 15 + 1 = slot 1.
  if (minute < kFirstSlotMinute || minute >= kSlotsEndMinute) return std::nullopt;
  return SlotIndex{(minute - kFirstSlotMinute) / kSlotMinutes + 1};
}

std::optional<SlotIndex> SlotStartingAt(int minute) {
  // 06:45 (405) passes this test, since -15 % 15 is 0; SlotHolding then refuses it as too early.
  if ((minute - kFirstSlotMinute) % kSlotMinutes != 0) return std::nullopt;
  return SlotHolding(minute);
}

std::string SlotClockText(SlotIndex slot) {
  const int minute = SlotStartMinute(slot);
  char text[24];
  std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
  return text;
}

std::string SlotTimeLabel(SlotIndex slot) {
  if (slot < 1 || slot > kSlotCount) return {};
  const int minutes = SlotStartMinute(slot);
  const int hour24 = minutes / 60;
  // Among the book's hours, 7 to 23, only noon gives 0: 12 stays 12, 13 becomes 1.
  const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
  char label[16];
  std::snprintf(label, sizeof label, "%02d:%02d %s", hour12, minutes % 60,
                hour24 < 12 ? "am" : "pm");
  return label;
}

std::string SlotSpanText() { return SlotTimeLabel(1) + " .. " + SlotTimeLabel(kSlotCount); }

}  // namespace veltrano
