// The legends' click areas against the painted images: every legend reads
// key, "/", word on its image; a one-key legend clicks as its key over the
// whole label and no further; a two-key text clicks each key only on its own
// cells, never on the word.
#include <gtest/gtest.h>

#include <string>

#include "console/screen_images.h"
#include "session/click_areas.h"

namespace veltrano {
namespace {

// Holds each screen's legends against its painted image by asking KeyForClick what a left click
// gives, cell by cell. The main test paints each image in turn, checks that every label reads as
// expected, then picks the one-key or the two-key check by IsOneKey. The last test covers the
// table's second list of areas and keys that are not clicks. The spans only refer to the legend
// tables, which must outlive them.
struct ScreenLegends {
  const char* name;
  ScreenImage image;
  std::span<const Legend> legends;
};

const ScreenLegends kScreens[] = {
    {"main", images::MainScreen, legends::kMain},
    {"editor", images::EditorScreen, legends::kEditor},
    {"repeat", images::RepeatScreen, legends::kRepeat},
};

bool Blank(const Screen& screen, int row, int col) { return screen.At(row, col).ch == ' '; }

// The last cell of the legend's label, its padding left out.
int LabelEnd(const Screen& screen, const Legend& legend) {
  // LastCol includes the padding, so the search goes backwards over blanks. It stops at the slash
  // at the latest, and blanks inside a label of several words do not end it.
  int last = legend.LastCol();
  while (last > legend.SlashCol() && Blank(screen, legend.row, last)) --last;
  return last;
}

std::string Where(const Legend& legend, int col) {
  return std::to_string(legend.row) + "," + std::to_string(col);
}

// A legend has two click slots; an empty column range in the second, last before first, means
// there is only one key.
bool IsOneKey(const Legend& legend) { return legend.clicks[1].last < legend.clicks[1].first; }

void ExpectLabelReads(const Screen& screen, const Legend& legend) {
  // The key text must fill the cells at both its ends, right up to the slash, and the word must
  // follow the slash without a gap.
  EXPECT_FALSE(Blank(screen, legend.row, legend.col));
  EXPECT_FALSE(Blank(screen, legend.row, legend.SlashCol() - 1));
  EXPECT_EQ(screen.At(legend.row, legend.SlashCol()).ch, '/');
  EXPECT_FALSE(Blank(screen, legend.row, legend.SlashCol() + 1));
  // The padding ends at the next legend or the frame.
  EXPECT_TRUE(Blank(screen, legend.row, legend.LastCol() + 1) ||
              screen.At(legend.row, legend.LastCol() + 1).ch >= 128);
}

void ExpectOneKeyCovers(const ScreenLegends& screen, const Screen& painted, const Legend& legend) {
  const int key = legend.clicks[0].key;
  const ClickTable table{screen.legends};
  for (int col = legend.col; col <= LabelEnd(painted, legend); ++col) {
    SCOPED_TRACE(Where(legend, col));
    EXPECT_EQ(KeyForClick(table, kClickLeft, legend.row, col), key);
  }
  // The cells just outside may belong to another legend, so the test only demands that they do not
  // give this key.
  EXPECT_NE(KeyForClick(table, kClickLeft, legend.row, legend.col - 1), key);
  EXPECT_NE(KeyForClick(table, kClickLeft, legend.row, legend.LastCol() + 1), key);
}

void ExpectKeysOnKeyText(const ScreenLegends& screen, const Screen& painted, const Legend& legend) {
  const ClickTable table{screen.legends};
  for (const LegendClick& click : legend.clicks) {
    const ClickArea area = AreaOf(legend, click);
    // Both areas must lie between the legend's first column and the cell before the slash.
    EXPECT_GE(area.firstCol, legend.col);
    EXPECT_LT(area.lastCol, legend.SlashCol());
    for (int col = area.firstCol; col <= area.lastCol; ++col) {
      SCOPED_TRACE(Where(legend, col));
      EXPECT_FALSE(Blank(painted, legend.row, col));
      EXPECT_EQ(KeyForClick(table, kClickLeft, legend.row, col), click.key);
    }
  }
  for (int col = legend.SlashCol(); col <= legend.LastCol(); ++col) {
    SCOPED_TRACE(Where(legend, col));
    // A click that hits no area comes back as kClickLeft itself, which is how the slash, word and
    // padding show that they are dead.
    EXPECT_EQ(KeyForClick(table, kClickLeft, legend.row, col), kClickLeft);
  }
}

TEST(LegendClicks, EachLegendClicksOverItsLabel) {
  for (const ScreenLegends& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    Screen painted;
    PaintImage(painted, screen.image, kPresentationColour);
    for (const Legend& legend : screen.legends) {
      SCOPED_TRACE(Where(legend, legend.col));
      ExpectLabelReads(painted, legend);
      if (IsOneKey(legend)) {
        ExpectOneKeyCovers(screen, painted, legend);
      } else {
        ExpectKeysOnKeyText(screen, painted, legend);
      }
    }
  }
}

TEST(LegendClicks, OtherAreasComeAfterTheLegendsAndKeysPassThrough) {
  // This area covers the whole 25 by 80 screen, so it overlaps every legend. F1 at 22,31 shows
  // that legends are looked up first, and 'x' at 22,40 that the area takes what they leave.
  const ClickArea wide[] = {{1, 25, 1, 80, 'x'}};
  const ClickTable table{legends::kRepeat, wide};
  EXPECT_EQ(KeyForClick(table, kClickLeft, 22, 31), kKeyF1);
  EXPECT_EQ(KeyForClick(table, kClickLeft, 22, 40), 'x');
  // 'a' is not a click, so it is returned unchanged whatever the position, even 0,0, which lies
  // outside the screen.
  EXPECT_EQ(KeyForClick(table, 'a', 0, 0), 'a');
}

}  // namespace
}  // namespace veltrano
