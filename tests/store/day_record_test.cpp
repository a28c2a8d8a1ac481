// Tests of the record layout as it lies in the file: the little-endian day
// word, blank-padded slots at their offsets, the filled-slot test and the slot
// time labels.
#include "store/day_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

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

TEST(SlotTimeLabelTest, QuarterHoursFromSevenToEleven) {
  const struct {
    SlotIndex k;
    std::string label;
  } cases[] = {{1, "07:00 am"}, {2, "07:15 am"}, {20, "11:45 am"}, {21, "12:00 pm"},
               {24, "12:45 pm"}, {25, "01:00 pm"}, {65, "11:00 pm"}, {0, ""},  {66, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(SlotTimeLabel(c.k), c.label);
  }
}

}  // namespace
}  // namespace veltrano
