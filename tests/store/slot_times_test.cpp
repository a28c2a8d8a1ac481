// The slot grid: minutes of the day to slots and back at both ends of the
// day and between two starts, and the texts that name a slot's time.
#include "store/slot_times.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veltrano {
namespace {

// Checks the conversions between minutes, slot numbers and time texts, chiefly at the edges of the
// grid. Slots count from 1 at 07:00 in steps of 15 minutes, so 12:00 is 300 minutes in and gives
// 300 / 15 + 1 = 21. A minute inside a slot has a holding slot but no starting one, and a minute
// off the grid has neither.
TEST(SlotTimesTest, MinutesOfTheDayToSlots) {
  const struct {
    int minute;
    std::optional<SlotIndex> holding, starting;
  } cases[] = {
      {-15, std::nullopt, std::nullopt},
      {0, std::nullopt, std::nullopt},
      {6 * 60 + 59, std::nullopt, std::nullopt},
      {7 * 60, 1, 1},
      {7 * 60 + 14, 1, std::nullopt},
      {7 * 60 + 15, 2, 2},
      {12 * 60, 21, 21},
      {23 * 60, 65, 65},
      {23 * 60 + 14, 65, std::nullopt},
      {23 * 60 + 15, std::nullopt, std::nullopt},
      {24 * 60 - 1, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minute);
    EXPECT_EQ(SlotHolding(c.minute), c.holding);
    EXPECT_EQ(SlotStartingAt(c.minute), c.starting);
  }
}

TEST(SlotTimesTest, EverySlotStartsWhereItIsFound) {
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(SlotHolding(SlotStartMinute(k)), k);
    EXPECT_EQ(SlotStartingAt(SlotStartMinute(k)), k);
    // The last minute of a slot still belongs to it; one more would fall into the next slot or off
    // the grid.
    EXPECT_EQ(SlotHolding(SlotStartMinute(k) + kSlotMinutes - 1), k);
  }
}

TEST(SlotTimesTest, ClockTextsAndTheSpan) {
  EXPECT_EQ(SlotClockText(1), "07:00");
  EXPECT_EQ(SlotClockText(21), "12:00");
  EXPECT_EQ(SlotClockText(kSlotCount), "23:00");
  // The span ends at the start of the last slot, not at 23:15 where that slot runs out.
  EXPECT_EQ(SlotSpanText(), "07:00 am .. 11:00 pm");
}

TEST(SlotTimeLabelTest, QuarterHoursFromSevenToEleven) {
  // Noon is 12 pm and the hour after it starts again at 01; the numbers just outside the grid, 0
  // and 66, give an empty label.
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
