// The two trimming rules: blanks and NULs as padding, or blanks alone.
#include "text/trim.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano {
namespace {

// Runs both trimming functions over tables of input and wanted text. One strips blanks and NULs
// from the ends, the other stops at a NUL, and neither changes the inside.
TEST(TrimTest, BlanksAndNulsAtBothEnds) {
  using namespace std::string_literals;
  struct Case {
    std::string text, want;
  };
  // 2 + 5 + 60 makes 67 characters, as long as the all-blank case below.
  const std::string slot = "  LUNCH" + std::string(60, ' ');
  const Case cases[] = {
      {slot, "LUNCH"},
      {std::string(67, ' '), ""},
      {"\0\0 Dentist \0"s, "Dentist"},
      {"a  b", "a  b"},
      {" a\0b "s, "a\0b"s},
      {"\0 \0"s, ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimBlanksAndNuls(c.text), c.want) << "Trim of a text of " << c.text.size() << " characters";
  }
}

TEST(TrimTest, BlanksAloneKeepANul) {
  using namespace std::string_literals;
  struct Case {
    std::string text, want;
  };
  // A NUL ends this trim: of blank, NUL, blank only the two blanks go.
  const Case cases[] = {
      {"  LUNCH  ", "LUNCH"},
      {std::string(67, ' '), ""},
      {"\0 Dentist \0"s, "\0 Dentist \0"s},
      {" \0 "s, "\0"s},
      {"a  b", "a  b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.text), c.want) << "a text of " << c.text.size() << " characters";
}

}  // namespace
}  // namespace veltrano
