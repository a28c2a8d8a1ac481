// The book's day in slots: slot 1 starts at 07:00, each slot is a quarter
// hour, and the last (kSlotCount, 65) starts at 23:00, so the slots cover
// 07:00 up to 23:15. Every text that names a slot's time, and every message
// that names the slots' span, comes from here.
// Invariant: SlotHolding(SlotStartMinute(k)) == k for every slot k.
#pragma once

#include <optional>
#include <string>

#include "store/day_record.h"

namespace veltrano {

inline constexpr int kFirstSlotMinute = 7 * 60;  // minutes after midnight
inline constexpr int kSlotMinutes = 15;
// The first minute after the last slot: 23:15.
inline constexpr int kSlotsEndMinute = kFirstSlotMinute + kSlotMinutes * kSlotCount;

// Minutes after midnight at which slot `slot` (1..65) starts.
constexpr int SlotStartMinute(SlotIndex slot) { return kFirstSlotMinute + kSlotMinutes * (slot - 1); }

// The slot whose quarter hour holds `minute` (minutes after midnight);
// nothing before 07:00 and from 23:15 on.
std::optional<SlotIndex> SlotHolding(int minute);
// The slot that starts at `minute`; nothing for a minute between two starts.
std::optional<SlotIndex> SlotStartingAt(int minute);

// "HH:MM" (24-hour) of the slot's start: "07:00" .. "23:00".
std::string SlotClockText(SlotIndex slot);
// "07:00 am" .. "11:00 pm" for slots 1..65; "" for any other number.
std::string SlotTimeLabel(SlotIndex slot);
// The slots' span for messages: "07:00 am .. 11:00 pm".
std::string SlotSpanText();

}  // namespace veltrano
