// The 4,357-byte day record: the day word is kept as two bytes, least
// significant first, so the layout is the file's on any host; slots are always
// exactly 67 bytes, blank-padded, never terminated.
#include "store/day_record.h"

#include <algorithm>
#include <cstdio>

namespace veltrano {

namespace {
constexpr int kFirstSlotMinutes = 7 * 60;
constexpr int kSlotMinutes = 15;
}  // namespace

void Slot::Assign(std::string_view value) {
  const std::size_t length = std::min(value.size(), text.size());
  std::copy_n(value.begin(), length, text.begin());
  std::fill(text.begin() + length, text.end(), ' ');
}

bool Slot::IsFilled() const {
  return std::any_of(text.begin(), text.end(), [](char c) { return c != ' ' && c != '\0'; });
}

DayNumber DayFromWordBytes(std::uint8_t low, std::uint8_t high) {
  return static_cast<DayNumber>(static_cast<std::uint16_t>(low | (high << 8)));
}

DayNumber DayRecord::Day() const { return DayFromWordBytes(dayWord[0], dayWord[1]); }

void DayRecord::SetDay(DayNumber day) {
  const auto word = static_cast<std::uint16_t>(day);
  dayWord[0] = static_cast<std::uint8_t>(word & 0xFF);
  dayWord[1] = static_cast<std::uint8_t>(word >> 8);
}

DayRecord DayRecord::Blank() {
  DayRecord record;
  record.dayWord = {0, 0};
  for (auto& slot : record.slots) slot.text.fill(' ');
  return record;
}

std::string SlotTimeLabel(SlotIndex k) {
  if (k < 1 || k > kSlotCount) return {};
  const int minutes = kFirstSlotMinutes + kSlotMinutes * (k - 1);
  const int hour24 = minutes / 60;
  const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
  char label[16];
  std::snprintf(label, sizeof label, "%02d:%02d %s", hour12, minutes % 60,
                hour24 < 12 ? "am" : "pm");
  return label;
}

}  // namespace veltrano
