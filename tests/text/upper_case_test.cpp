// Upper-casing: a..z and nothing else.
#include "text/upper_case.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano {
namespace {

TEST(UpperCaseTest, OnlyLettersAToZChange) {
  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {"Jan", "JAN"},
      {"abc xyz 09", "ABC XYZ 09"},
      {"`az{", "`AZ{"},                       // the neighbours of a and z stay
      {"\x84\x81" "ber", "\x84\x81" "BER"},   // accented letters stay
      {"", ""},
  };
  for (Case c : cases) {
    const std::string before = c.text;
    UpperCase(c.text);
    EXPECT_EQ(c.text, c.want) << "UpperCase(\"" << before << "\")";
  }
}

}  // namespace
}  // namespace veltrano
