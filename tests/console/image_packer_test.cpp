// The packing rule and its reverse: exact streams for the rule's cases, runs
// across row ends and cut at 256, character 7, round trips, and the unpacker
// staying inside whatever bytes it is given.
#include "console/image_packer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "tests/console/packed_items.h"

namespace veltrano {
namespace {

// kA and kB share an attribute and differ only in character, so the packer must look at the
// character to tell them apart; the table below also pairs kA with {'A', 0x1E}, which differs only
// in attribute.
constexpr Cell kA{'A', 0x1F};
constexpr Cell kB{'B', 0x1F};
constexpr Cell kC{'C', 0x4E};
constexpr Cell kBell{7, 0x4E};  // character 7, the run marker's own code

// Packing happens while compiling: this is checked by the compiler.
constexpr std::array<Cell, 3> kThreeSame{kA, kA, kA};
// Four header bytes hold top, left, bottom and right; the three equal cells then take one
// four-byte run (7, 2, 'A', 0x1F) instead of six bytes of literal words.
static_assert(PackImage({1, 1, 1, 3}, kThreeSame).size() == 4 + 4);

// Each int keeps only its low 8 bits here, so a value above 255 in an expected stream would change
// silently.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

// Each case is checked in both directions. A run is the marker 7, its length minus one, then the
// cell, so three C's give 7, 2, 'C', 0x4E. A lone character 7 has to be written as a run of one,
// because a literal 7 would be read as a marker. In the row-end case the rectangle is three
// columns wide: the C's are the last cell of one row and the first of the next, yet form one run.
TEST(ImagePackerTest, StoredStreamsFollowThePackingRule) {
  struct Case {
    const char* name;
    ImageRect rect;
    std::vector<Cell> cells;
    std::vector<std::uint8_t> stored;
  };
  const Case cases[] = {
      {"all different: literal words", {2, 3, 2, 5}, {kA, kB, kC}, Bytes({2, 3, 2, 5, 'A', 0x1F, 'B', 0x1F, 'C', 0x4E})},
      {"a run of three", {1, 1, 1, 4}, {kA, kC, kC, kC}, Bytes({1, 1, 1, 4, 'A', 0x1F, 7, 2, 'C', 0x4E})},
      {"a run of two", {1, 1, 1, 2}, {kB, kB}, Bytes({1, 1, 1, 2, 7, 1, 'B', 0x1F})},
      {"a lone 7 is a run of one", {1, 1, 1, 3}, {kA, kBell, kB},
       Bytes({1, 1, 1, 3, 'A', 0x1F, 7, 0, 7, 0x4E, 'B', 0x1F})},
      {"two 7s are a run of two", {1, 1, 1, 2}, {kBell, kBell}, Bytes({1, 1, 1, 2, 7, 1, 7, 0x4E})},
      {"same character, other attribute: no run", {1, 1, 1, 2}, {kA, {'A', 0x1E}},
       Bytes({1, 1, 1, 2, 'A', 0x1F, 'A', 0x1E})},
      {"a run across the row end", {1, 78, 2, 80}, {kA, kB, kC, kC, kA, kB},
       Bytes({1, 78, 2, 80, 'A', 0x1F, 'B', 0x1F, 7, 1, 'C', 0x4E, 'A', 0x1F, 'B', 0x1F})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PackImage(c.rect, c.cells), c.stored);
    const UnpackedImage unpacked = UnpackImage(c.stored);
    EXPECT_EQ(unpacked.rect, c.rect);
    EXPECT_EQ(unpacked.cells, c.cells);
  }
}

// The length byte holds count minus one, so 255 stands for 256 cells, the longest piece. The 320
// cells split into 256 and 64, the latter stored as 63.
TEST(ImagePackerTest, RunsLongerThan256AreCutIntoPieces) {
  const ImageRect rect{1, 1, 4, 80};  // 320 cells
  const std::vector<Cell> cells(320, kC);
  const std::vector<std::uint8_t> stored = PackImage(rect, cells);
  EXPECT_EQ(stored, Bytes({1, 1, 4, 80, 7, 255, 'C', 0x4E, 7, 63, 'C', 0x4E}));
  EXPECT_EQ(UnpackImage(stored).cells, cells);

  // Of 257 A's, one is left after the full piece and becomes a plain two-byte word; the 63 B's
  // follow with length byte 62.
  std::vector<Cell> oneOver(257, kA);
  oneOver.resize(320, kB);
  EXPECT_EQ(PackImage(rect, oneOver), Bytes({1, 1, 4, 80, 7, 255, 'A', 0x1F, 'A', 0x1F, 7, 62, 'B', 0x1F}));
}

TEST(ImagePackerTest, RandomImagesRoundTripAndNeverRepeatAnItem) {
  const Cell alphabet[] = {kA, kB, kBell, {' ', 0x1F}, {205, 0x1F}};
  const ImageRect rects[] = {{1, 1, 1, 1}, {13, 25, 15, 55}, {1, 1, 25, 80}, {24, 1, 25, 80}, {5, 80, 25, 80}};
  // The fixed seed makes each run of the test draw the same images, so a failing round can be
  // repeated.
  std::mt19937 random(4357);
  for (const ImageRect& rect : rects) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message() << "rect " << rect.top << "," << rect.left << " - " << rect.bottom << ","
                                      << rect.right << ", round " << round);
      std::vector<Cell> cells;
      // Runs of random length, so that both literals and runs occur.
      while (cells.size() < static_cast<std::size_t>(rect.CellCount())) {
        const Cell cell = alphabet[random() % std::size(alphabet)];
        // Even rounds draw lengths 1 to 3, odd rounds 1 to 90. Neighbouring draws may pick the
        // same cell, and the packer must then merge them, which the RepeatedItem check relies on.
        const std::size_t length = 1 + random() % (round % 2 == 0 ? 3 : 90);
        for (std::size_t i = 0; i < length && cells.size() < static_cast<std::size_t>(rect.CellCount()); ++i) {
          cells.push_back(cell);
        }
      }
      const std::vector<std::uint8_t> stored = PackImage(rect, cells);
      ASSERT_EQ(UnpackImage(stored).cells, cells);
      ASSERT_EQ(RepeatedItem(stored), "");
      for (const StoredItem& item : StoredItems(stored)) {
        ASSERT_TRUE(item.cell.ch != 7 || item.marked) << "a 7 stored literally would read as a marker";
      }
    }
  }
}

// The first call has three cells for four positions. The other two have matching counts but use
// row 0 and column 81, so only the screen bounds can refuse them.
TEST(ImagePackerTest, PackingRefusesCellsThatDoNotFitTheRectangle) {
  const std::vector<Cell> three{kA, kB, kC};
  EXPECT_THROW(PackImage({1, 1, 1, 4}, three), std::invalid_argument);
  EXPECT_THROW(PackImage({0, 1, 0, 3}, three), std::invalid_argument);
  EXPECT_THROW(PackImage({1, 79, 1, 81}, three), std::invalid_argument);
}

// Bad headers give no cells; streams that end early give the whole cells read so far. A length
// byte of 200 asks for 201 positions but is cut to the rectangle's four. The attribute 7 in these
// streams is no marker, since only a word's first byte can be one.
TEST(ImagePackerTest, UnpackingStaysInsideTheBytesItIsGiven) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;
    std::size_t cells;
  };
  const Case cases[] = {
      {"no header", Bytes({1, 1, 1}), 0},
      {"a row off the screen", Bytes({0, 1, 1, 2, 'A', 7, 'B', 7}), 0},
      {"a column off the screen", Bytes({1, 80, 1, 81, 'A', 7, 'B', 7}), 0},
      {"bottom above top", Bytes({5, 1, 4, 2, 'A', 7, 'B', 7}), 0},
      {"a stream that ends early", Bytes({1, 1, 1, 4, 'A', 7, 'B', 7}), 2},
      {"half a word at the end", Bytes({1, 1, 1, 4, 'A', 7, 'B'}), 1},
      {"a marker with no cell after it", Bytes({1, 1, 1, 4, 'A', 7, 7, 2}), 1},
      {"a run reaching past the rectangle", Bytes({1, 1, 1, 4, 7, 200, 'A', 7}), 4},
      {"words after the last cell", Bytes({1, 1, 1, 1, 'A', 7, 'B', 7}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnpackImage(c.stored).cells.size(), c.cells);
  }
}

}  // namespace
}  // namespace veltrano
