// A number is the whole text or nothing: each way a text can hold more, less
// or too much is refused, in the bases and widths the callers read.
#include "text/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace veltrano {
namespace {

TEST(WholeNumber, TheWholeTextOrNothing) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"0", 0},          {"100", 100},       {"-29219", -29219}, {"007", 7},
               {"", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt}, {"7x", std::nullopt},
               {"+7", std::nullopt}, {"-", std::nullopt}, {"99999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(WholeNumber<int>(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(WholeNumber<std::uint64_t>("ffffffffffffffff", 16), UINT64_MAX);
  EXPECT_EQ(WholeNumber<std::uint64_t>("fffffffffffffffff", 16), std::nullopt) << "past 64 bits";
  EXPECT_EQ(WholeNumber<unsigned>("-1"), std::nullopt);
  EXPECT_EQ(WholeNumber<std::int16_t>("32768"), std::nullopt);
}

}  // namespace
}  // namespace veltrano
