// The adding machine's arithmetic without a screen: numbers and the operators
// they end with, in, and the total, its picture and its flags after each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/number_entry.h"
#include "calculator/number_pictures.h"
#include "calculator/running_total.h"

namespace veltrano {
namespace {

struct Typed {
  const char* number;  // as the field holds it
  char ending;
};

struct Case {
  const char* name;
  std::vector<Typed> typed;
  std::string picture;  // the last total, as the strip and the tape write it
  bool goesOn = false;  // after the last number
  bool dividedByZero = false;
  bool overflowed = false;
};

std::string Unpadded(const std::string& picture) {
  return picture.substr(picture.find_first_not_of(' '));
}

TEST(RunningTotal, CombinesStrictlyFromLeftToRight) {
  const std::vector<Case> cases = {
      {"left to right", {{"2", '+'}, {"3", '*'}, {"4", '='}}, "20.00"},
      {"minus and divide", {{"10", '-'}, {"4", '/'}, {"4", '='}}, "1.50"},
      {"an operator waits for its number", {{"2", '+'}, {"3", '*'}}, "5.00", true},
      {"a first number alone", {{"7", '+'}}, "7.00", true},
      {"division by zero shows infinity", {{"5", '/'}, {"0", '+'}}, "0.00", true, true},
      {"and the next operator goes on from 0", {{"5", '/'}, {"0", '+'}, {"3", '='}}, "3.00"},
      {"the number after a first one ended with = is not used", {{"5", '='}, {"9", '+'}}, "5.00"},
      {"an overflow", {{"10000000000", '*'}, {"10", '='}}, "%100000000000.00", false, false, true},
      {"the overflow limit itself is no overflow",
       {{"9989999820.8", '*'}, {"10", '='}}, "99899998208.00"},
      {"an overflow keeps its total", {{"10000000000", '*'}, {"10", '/'}, {"10", '='}},
       "10000000000.00"},
      {"a large negative total is no overflow",
       {{"0", '-'}, {"10000000000", '*'}, {"10", '*'}, {"10", '='}}, "%-1000000000000.00"},
      {"ties round away from zero", {{"0.125", '+'}, {"0.625", '+'}, {"0", '='}}, "0.75"},
      {"a sum rounds as typed", {{"2.675", '+'}, {"1.005", '='}}, "3.68"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunningTotal total;
    bool goesOn = true;
    for (const Typed& typed : c.typed) {
      ASSERT_TRUE(goesOn) << "a number after the end";
      goesOn = total.Take(FieldValue(typed.number), typed.ending);
    }
    EXPECT_EQ(Unpadded(FormatPicture(total.Value(), kTotalPlaces)), c.picture);
    EXPECT_EQ(goesOn, c.goesOn);
    EXPECT_EQ(total.DividedByZero(), c.dividedByZero);
    EXPECT_EQ(total.Overflowed(), c.overflowed);
  }
}

// Multiplying on until the total is no finite number, then by 0: an undefined
// total still counts as overflowed.
TEST(RunningTotal, AnUndefinedTotalCountsAsOverflowed) {
  RunningTotal total;
  total.Take(9999999999, '*');
  while (total.Value() < 1e308) ASSERT_TRUE(total.Take(9999999999, '*'));
  total.Take(9999999999, '*');
  EXPECT_TRUE(total.Overflowed()) << total.Value();
  total.Take(0, '=');
  EXPECT_TRUE(total.Overflowed()) << total.Value();
}

}  // namespace
}  // namespace veltrano
