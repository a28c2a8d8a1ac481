// Quoting input for messages: controls and broken UTF-8 shown as \xNN, long
// texts cut with their length.
#include <gtest/gtest.h>

#include "text/quoted_input.h"

namespace veltrano {
namespace {

TEST(QuotedInput, ShowsEveryControlAndBrokenByteVisibly) {
  const struct {
    std::string input;
    std::string quoted;
  } cases[] = {
      {"plain text", "\"plain text\""},
      {"caf\xc3\xa9 \xe2\x94\x80", "\"caf\xc3\xa9 \xe2\x94\x80\""},  // UTF-8 passes
      {"\x1b[2Jgone\x07", "\"\\x1b[2Jgone\\x07\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"tab\tcr\rdel\x7f", "\"tab\\x09cr\\x0ddel\\x7f\""},
      {"c1 \xc2\x9b" "31m", "\"c1 \\xc2\\x9b31m\""},  // U+009B is a CSI to some terminals
      {"cut \xe2\x94", "\"cut \\xe2\\x94\""},        // a character cut short
      {"long \xc0\xaf", "\"long \\xc0\\xaf\""},      // an overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.input), c.quoted) << c.quoted;
}

TEST(QuotedInput, CutsALongTextAndSaysItsLength) {
  const std::string big(10 << 20, 'x');
  EXPECT_EQ(Quoted(big), "\"" + std::string(kMostQuotedCharacters, 'x') + "...\" (10485760 bytes)");
  EXPECT_EQ(Quoted(std::string(kMostQuotedCharacters, 'y')),
            "\"" + std::string(kMostQuotedCharacters, 'y') + "\"");
  const std::string escapes(200, '\x1b');
  EXPECT_EQ(Quoted(escapes).size(), 2 + 4 * kMostQuotedCharacters + 3 + std::string(" (200 bytes)").size());
}

TEST(QuotedInput, AMessageKeepsItsTextAndShowsItsControls) {
  EXPECT_EQ(Visible("/tmp/\x1b[2Jx: open: No such file \"q\" caf\xc3\xa9\xff"),
            "/tmp/\\x1b[2Jx: open: No such file \"q\" caf\xc3\xa9\\xff");
}

TEST(QuotedInput, ANameIsQuotedOnlyWhereItCouldMislead) {
  const std::string longName(200, 'n');
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"dentist.ics", "dentist.ics"},
      {"caf\xc3\xa9 at 9.ics", "caf\xc3\xa9 at 9.ics"},
      {longName, longName},  // a file's name is never longer than the system allows: shown whole
      {"\x1b[2Jgone.ics", "\"\\x1b[2Jgone.ics\""},
      {"bad\xff.ics", "\"bad\\xff.ics\""},
      {"say \"hi\".ics", "\"say \"hi\".ics\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace veltrano
