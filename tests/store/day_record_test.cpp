// Tests of the record layout as it lies in the file: the little-endian day
// word, blank-padded slots at their offsets, the filled-slot test, the slots
// that hold text found across the record.
#include "store/day_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace veltrano {
namespace {

std::string Bytes(const DayRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

TEST(DayRecordTest, DayWordIsLeastSignificantByteFirst) {
  const struct {
    DayNumber day;
    unsigned char low, high;
  } cases[] = {{5473, 0x61, 0x15}, {-120, 0x88, 0xFF}, {1, 0x01, 0x00}, {-29219, 0xDD, 0x8D}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    DayRecord record = DayRecord::Blank();
    record.SetDay(c.day);
    const std::string bytes = Bytes(record);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), c.low);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), c.high);
    EXPECT_EQ(record.Day(), c.day);
  }
}

TEST(DayRecordTest, SlotsLieAtTheirOffsetsBlankPadded) {
  DayRecord record = DayRecord::Blank();
  record.At(1).Assign("Lunch");
  record.At(65).Assign(std::string(80, 'x'));  // cut to the slot's width
  const std::string bytes = Bytes(record);
  ASSERT_EQ(bytes.size(), 4357u);
  EXPECT_EQ(bytes.substr(2, 67), "Lunch" + std::string(62, ' '));
  EXPECT_EQ(bytes.substr(4290, 67), std::string(67, 'x'));
  EXPECT_EQ(bytes.substr(69, 4290 - 69), std::string(4290 - 69, ' '));
}

TEST(DayRecordTest, BlankRecordHasWordZeroAndBlankSlots) {
  const std::string bytes = Bytes(DayRecord::Blank());
  EXPECT_EQ(bytes.substr(0, 2), std::string(2, '\0'));
  EXPECT_EQ(bytes.substr(2), std::string(4355, ' '));
}

TEST(SlotTest, FilledMeansAByteOtherThanBlankAndNul) {
  Slot slot;
  slot.Assign("");
  EXPECT_FALSE(slot.IsFilled());
  slot.text.fill('\0');
  slot.text[10] = ' ';
  EXPECT_FALSE(slot.IsFilled());
  slot.text[66] = '.';
  EXPECT_TRUE(slot.IsFilled());
}

// What FindTextSlots must say, one slot at a time.
std::vector<std::pair<int, int>> TextSlotsOneByOne(const DayRecord& record) {
  std::vector<std::pair<int, int>> slots;
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    if (const std::size_t length = TextLength(record.At(k))) slots.emplace_back(k, length);
  }
  return slots;
}

std::vector<std::pair<int, int>> TextSlotsFound(const DayRecord& record) {
  const TextSlots found = FindTextSlots(record);
  std::vector<std::pair<int, int>> slots;
  for (int i = 0; i < found.count; ++i) slots.emplace_back(found.slot[i], found.length[i]);
  return slots;
}

// Bytes at the ends of slots, of the scan's blocks and of the record, NULs and
// bytes with the blank's bit set, and records of random sparse bytes.
TEST(TextSlotsTest, EverySlotHoldingAByteOtherThanBlankWithItsLength) {
  const struct {
    const char* what;
    std::vector<std::pair<std::size_t, char>> bytes;  // offset in the slot bytes, byte
    std::vector<std::pair<int, int>> expected;
  } cases[] = {
      {"blank", {}, {}},
      {"a NUL is text", {{0, '\0'}}, {{1, 1}}},
      {"the last byte of the record", {{4354, 'x'}}, {{65, 67}}},
      {"the last byte of slot 1 and the first of slot 2", {{66, 'a'}, {67, 'b'}}, {{1, 67}, {2, 1}}},
      {"either side of a 64-byte step", {{63, '\xA0'}, {64, '\x7F'}}, {{1, 65}}},
      {"either side of a 128-byte step", {{127, 'a'}, {128, 'b'}}, {{2, 62}}},
      {"in the tail past the last 64-byte step", {{4352, 'z'}}, {{65, 65}}},
      {"two bytes in one slot", {{134, 'a'}, {150, 'b'}}, {{3, 17}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DayRecord record = DayRecord::Blank();
    for (const auto& [at, byte] : c.bytes) record.slots[at / kSlotWidth].text[at % kSlotWidth] = byte;
    EXPECT_EQ(TextSlotsFound(record), c.expected);
  }
  std::mt19937 random(4357);
  std::uniform_int_distribution<std::size_t> place(0, kSlotCount * kSlotWidth - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> many(0, 80);
  for (int round = 0; round < 500; ++round) {
    DayRecord record = DayRecord::Blank();
    for (int n = many(random); n > 0; --n) {
      const std::size_t at = place(random);
      record.slots[at / kSlotWidth].text[at % kSlotWidth] = static_cast<char>(byte(random));
    }
    ASSERT_EQ(TextSlotsFound(record), TextSlotsOneByOne(record)) << "round " << round;
  }
}

}  // namespace
}  // namespace veltrano
