// The three pictures from one function: rounding, alignment, the "%" rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calculator/number_pictures.h"

namespace veltrano {
namespace {

TEST(NumberPicturesTest, RoundsAlignsAndMarksWhatIsTooWide) {
  struct Case {
    double value;
    int places;
    std::string shown;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {0, kEntryPlaces, "         0.00"},
      {0.5, kEntryPlaces, "         0.50"},
      {12.5, kEntryPlaces, "        12.50"},
      {1.006, kEntryPlaces, "         1.01"},
      {2.994, kEntryPlaces, "         2.99"},
      {9999999999.99, kEntryPlaces, "9999999999.99"},
      {10000000000, kEntryPlaces, "%10000000000.00"},
      {-1234567890.12, kEntryPlaces, "%-1234567890.12"},
      {20, kTotalPlaces, "         20.00"},
      {10000000000, kTotalPlaces, "10000000000.00"},
      {99899998208, kTotalPlaces, "99899998208.00"},
      {100000000000, kTotalPlaces, "%100000000000.00"},
      {-5, kTotalPlaces, "         -5.00"},
      {-9999999999.99, kTotalPlaces, "-9999999999.99"},
      {-10000000000, kTotalPlaces, "%-10000000000.00"},
      // A zero never shows a sign, however it came about.
      {-0.0, kTotalPlaces, "          0.00"},
      {-0.001, kTotalPlaces, "          0.00"},
      {nan, kTotalPlaces, "%%%%%%%%%%%%%%"},
      {-infinity, kEntryPlaces, "%%%%%%%%%%%%%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatPicture(c.value, c.places), c.shown) << c.value << " with " << c.places;
  }
}

TEST(NumberPicturesTest, TheLargestValueIsWrittenInFull) {
  const std::string text = FormatPicture(-1e300, kTotalPlaces);
  EXPECT_EQ(text.substr(0, 3), "%-1");
  EXPECT_EQ(text.size(), 1 + 1 + 301 + 3u);
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

}  // namespace
}  // namespace veltrano
