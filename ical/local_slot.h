// Which slot a local start falls into: the quarter hour that holds it, from
// 07:00 (slot 1) to 11:00 pm (slot 65, up to 23:14); an all-day event goes to
// 07:00. Starts before 07:00 or from 23:15 on have no slot.
#pragma once

#include <optional>

#include "ical/calendar_reader.h"
#include "store/slot_times.h"

namespace veltrano::ical {

std::optional<SlotIndex> SlotOfStart(const LocalStart& start);

}  // namespace veltrano::ical
