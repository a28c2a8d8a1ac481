// The three pictures from one function: rounding, alignment, the "%" rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calculator/number_entry.h"
#include "calculator/number_pictures.h"

namespace veltrano {
namespace {

// Checks FormatPicture against literal strings, padding included, so both the rounding to two
// decimals and the width are fixed. The second argument selects the width: 13 characters with
// kEntryPlaces, 14 with kTotalPlaces, the minus sign counting as one of them. A number that does
// not fit is still written in full behind a "%", which makes the picture longer than its width.
// The later tests take up decimal ties and very large values.
TEST(NumberPicturesTest, RoundsAlignsAndMarksWhatIsTooWide) {
  struct Case {
    double value;
    int places;
    std::string shown;
  };
  // Neither has digits to write, so the whole width is filled with "%": 14 for a total, 13 for an
  // entry.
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

// Ties as typed round half away from zero, though the binary value of 2.675 or
// 1.005 lies just below the tie; so do sums whose binary value misses the tie.
TEST(NumberPicturesTest, DecimalTiesRoundAwayFromZero) {
  struct Case {
    double value;
    std::string shown;
  };
  // Rounding comes before the width check: 9999999999.995 becomes 10000000000.00, which is 14
  // characters and so gets the "%". The values 0.0049 and 2.6749 guard the other side, since
  // treating near ties as ties must not lift them.
  const std::vector<Case> cases = {
      {FieldValue("0.125"), "0.13"},
      {FieldValue("0.375"), "0.38"},
      {FieldValue("2.675"), "2.68"},
      {-FieldValue("0.125"), "-0.13"},
      {FieldValue("1.005"), "1.01"},
      {FieldValue("0.005"), "0.01"},
      {FieldValue("0.0049"), "0.00"},
      {FieldValue("9999999999.995"), "%10000000000.00"},
      {FieldValue("1.1") + FieldValue("1.175"), "2.28"},
      {FieldValue("0.015") - FieldValue("0.01"), "0.01"},
      {FieldValue("99.995"), "100.00"},
      {FieldValue("2.665"), "2.67"},
      {FieldValue("2.6749"), "2.67"},
  };
  for (const Case& c : cases) {
    const std::string picture = FormatPicture(c.value, kEntryPlaces);
    // Only the padding is cut off; a "%" or a minus sign stays in the comparison.
    EXPECT_EQ(picture.substr(picture.find_first_not_of(' ')), c.shown) << c.value;
  }
}

TEST(NumberPicturesTest, TheLargestValueIsWrittenInFull) {
  const std::string text = FormatPicture(-1e300, kTotalPlaces);
  EXPECT_EQ(text.substr(0, 3), "%-1");
  // "%", the minus sign, 301 digits and ".00" make 306 characters. Only the first digit is
  // compared, because the double nearest to 1e300 is not exactly a 1 followed by zeros.
  EXPECT_EQ(text.size(), 1 + 1 + 301 + 3u);
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

}  // namespace
}  // namespace veltrano
