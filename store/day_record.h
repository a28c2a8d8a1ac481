// The 4,357-byte day record exactly as it lies in vl.dat: a little-endian day
// word followed by 65 slots of 67 blank-padded CP437 bytes. No padding, any host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/day_numbers.h"

namespace veltrano {

inline constexpr int kSlotCount = 65;
inline constexpr int kSlotWidth = 67;
inline constexpr int kRecordSize = 2 + kSlotCount * kSlotWidth;  // 4357

using SlotIndex = int;  // 1..65

struct Slot {
  std::array<char, kSlotWidth> text;
  std::string_view View() const { return {text.data(), text.size()}; }
  // Stores `value` left-aligned, cut to 67 bytes or padded with blanks.
  void Assign(std::string_view value);
  // Holds a byte other than blank and NUL.
  bool IsFilled() const;
};

struct DayRecord {
  std::array<std::uint8_t, 2> dayWord;  // DayNumber, least significant byte first
  std::array<Slot, kSlotCount> slots;

  DayNumber Day() const;
  void SetDay(DayNumber day);
  Slot& At(SlotIndex k) { return slots[k - 1]; }
  const Slot& At(SlotIndex k) const { return slots[k - 1]; }
  // Day word 0 and 65 blank slots.
  static DayRecord Blank();
};

static_assert(sizeof(Slot) == kSlotWidth);

// A day's first record in vl.dat and its number there; number 0 (and a blank
// record) when the day has none.
struct FoundRecord {
  int number = 0;
  DayRecord record = DayRecord::Blank();
  explicit operator bool() const { return number != 0; }
};

// The slot's length without its trailing blanks (a NUL is text here).
std::size_t TextLength(const Slot& slot);
static_assert(sizeof(DayRecord) == kRecordSize, "DayRecord must match the file layout");

// The slots of a record that hold a byte other than a blank (a NUL is text
// here), in slot order, with their TextLength.
struct TextSlots {
  int count = 0;
  std::array<std::uint8_t, kSlotCount> slot;    // 1..65
  std::array<std::uint8_t, kSlotCount> length;  // 1..67
};
// Tests the record's slot bytes 128 at a time (64 without AVX2, eight without
// SSE2), so a record of a few lines costs a few dozen steps rather than 65
// slot tests: the start-up pass keeps the texts of every record.
TextSlots FindTextSlots(const DayRecord& record);

// The DayNumber that a day word's two bytes (least significant first) hold.
DayNumber DayFromWordBytes(std::uint8_t low, std::uint8_t high);

}  // namespace veltrano
