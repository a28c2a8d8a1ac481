// The glance bar over the main screen image: full and half blocks for filled
// quarter hours, the image's plain mark where neither slot of a column is filled.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/screen_images.h"
#include "session/glance_bar.h"
#include "tests/support/screen_rows.h"

namespace veltrano {
namespace {

constexpr int kFull = 219;
constexpr int kLeft = 221;
constexpr int kRight = 222;

struct Case {
  const char* name;
  std::vector<int> filledSlots;
  std::map<int, int> marks;  // column -> character; every other column keeps '|'
};

TEST(GlanceBar, MarksFollowTheFilledSlots) {
  const std::vector<Case> cases = {
      {"empty day", {}, {}},
      {"07:00 and 07:45", {1, 4}, {{33, kLeft}, {34, kRight}}},
      {"a full half hour", {1, 2}, {{33, kFull}}},
      {"10:00 am alone", {13}, {{39, kLeft}}},
      {"10:15 am alone", {14}, {{39, kRight}}},
      {"the last pair", {63, 64}, {{64, kFull}}},
      {"11:00 pm alone", {65}, {{65, kLeft}}},
      {"10:45 pm and 11:00 pm", {64, 65}, {{64, kRight}, {65, kLeft}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    PaintImage(screen, images::MainScreen, kPresentationColour);
    DayRecord record = DayRecord::Blank();
    for (int slot : c.filledSlots) record.At(slot).Assign("Meeting");
    DrawGlanceBar(screen, record);
    std::string marks(33, '|');
    std::string attributes(33, '\x1F');
    for (const auto& [col, mark] : c.marks) {
      marks[col - 33] = static_cast<char>(mark);
      attributes[col - 33] = '\x1B';  // bright cyan on blue
    }
    EXPECT_EQ(screen.Text(9, 33, 33), marks);
    EXPECT_EQ(veltrano::testing::AttributesOf(screen, 9, 33, 33), attributes);
    EXPECT_EQ(screen.textAttr, 0x0E);  // yellow on black afterwards
  }
}

TEST(GlanceBar, BlanksAndNulsAreEmptyAndADotIsFilled) {
  Screen screen;
  PaintImage(screen, images::MainScreen, kPresentationColour);
  DayRecord record = DayRecord::Blank();
  record.At(1).text.fill('\0');
  record.At(2).text[30] = '\0';
  record.At(3).Assign(".");
  DrawGlanceBar(screen, record);
  EXPECT_EQ(screen.At(9, 33).ch, '|');
  EXPECT_EQ(screen.At(9, 34).ch, kLeft);
}

}  // namespace
}  // namespace veltrano
