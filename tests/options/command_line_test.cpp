// The shared GNU-style parser: both forms of a value, short names and their
// clusters, "--", display words left to the program, and every way a command
// line is refused with a message that names the option.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "options/command_line.h"
#include "options/program_version.h"
#include "tests/support/stream_text.h"

namespace veltrano {
namespace {

using testing::PrintedText;

// Runs argument lists through ParseOptions against this one table and compares the outcome,
// flattened to text or caught as a UsageError, with what is expected; the help and version
// printers are checked the same way. Only "data" has a value name (DIR), and that makes it take a
// value, while the empty one of "quiet" makes it a plain switch. A change to an entry also changes
// the expected messages and the column widths in the table test.
constexpr OptionSpec kOptions[] = {
    {"data", 'd', "DIR", "the data directory"},
    {"quiet", 'q', "", "say less"},
    kHelpOption,
    kVersionOption,
};

// Options are written before operands, so their order relative to each other is lost: "a --quiet
// b" gives "[quiet=](a)(b)". A switch shows an empty value.
std::string Given(const ParsedOptions& parsed) {
  std::string text;
  for (const GivenOption& option : parsed.given) text += "[" + option.name + "=" + option.value + "]";
  for (const std::string& operand : parsed.operands) text += "(" + operand + ")";
  return text;
}

TEST(CommandLineOptions, AcceptedForms) {
  struct Case {
    std::vector<std::string> arguments;
    DashWords dashWords;
    const char* parsed;
  };
  // In a cluster, a switch lets the next letter be read, and an option with a value takes the
  // rest: "-qd/x" is q, then d with "/x". With nothing left, as in "-qd", d takes the next
  // argument.
  const Case cases[] = {
      {{}, DashWords::AreOptions, ""},
      {{"--data=/x"}, DashWords::AreOptions, "[data=/x]"},
      {{"--data", "/x"}, DashWords::AreOptions, "[data=/x]"},
      {{"--data=a=b"}, DashWords::AreOptions, "[data=a=b]"},
      {{"--data", "--help"}, DashWords::AreOptions, "[data=--help]"},  // a value is taken as it stands
      {{"-d", "/x"}, DashWords::AreOptions, "[data=/x]"},
      {{"-d/x"}, DashWords::AreOptions, "[data=/x]"},
      {{"-qd", "/x"}, DashWords::AreOptions, "[quiet=][data=/x]"},
      {{"-qd/x"}, DashWords::AreOptions, "[quiet=][data=/x]"},
      {{"a", "--quiet", "b"}, DashWords::AreOptions, "[quiet=](a)(b)"},
      {{"-"}, DashWords::AreOptions, "(-)"},
      {{"--", "--data", "-q"}, DashWords::AreOptions, "(--data)(-q)"},
      // No short name is a digit: a dash and a digit is a word (a day back, "-1w").
      {{"-1w", "-q", "-2"}, DashWords::AreOptions, "[quiet=](-1w)(-2)"},
      {{"/B", "-b", "--help"}, DashWords::AreOperands, "[help=](/B)(-b)"},
      // Among display words only a dash and a declared short name is an option.
      {{"-d", "/x", "-q", "-qb", "-db", "-x"}, DashWords::AreOperands, "[data=/x][quiet=](-qb)(-db)(-x)"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep the argument boundaries visible in a failure: "[-d][/x]" is not "[-d/x]".
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Given(ParseOptions(kOptions, c.arguments, c.dashWords)), c.parsed);
  }
}

TEST(CommandLineOptions, TheLastValueCounts) {
  const ParsedOptions parsed = ParseOptions(kOptions, {"--data=/a", "-d", "/b"});
  // The short form is recorded under the long name, so "-d /b" overrides "--data=/a".
  EXPECT_EQ(parsed.Value("data"), "/b");
  EXPECT_TRUE(parsed.Has("data"));
  EXPECT_FALSE(parsed.Has("help"));
  EXPECT_EQ(parsed.Value("help"), std::nullopt);
}

TEST(CommandLineOptions, RefusedWithTheOptionNamed) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // The message gives the long name even for "-d", but just the unknown letter of a cluster: "-qx"
  // names '-x'. An empty value counts as a missing one.
  const Case cases[] = {
      {{"--dta=/x"}, "unknown option '--dta'"},
      {{"--printer", "/x"}, "unknown option '--printer'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"--data"}, "option '--data' needs a value: --data=DIR"},
      {{"--data="}, "option '--data' needs a value: --data=DIR"},
      {{"-d"}, "option '--data' needs a value: --data=DIR"},
      {{"--help=yes"}, "option '--help' takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      // Without the third argument dash words are read as options; as display words, "-x" would be
      // accepted.
      ParseOptions(kOptions, c.arguments);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(CommandLineOptions, AHelpTextTooLongForOneLineGoesOnUnderItsColumn) {
  // The last argument is the column where the help text starts: the 4 characters of "  -x" are
  // padded to 8. A label already past it gets a single space.
  EXPECT_EQ(HelpRow("  -x", "short", 8), "  -x    short\n");
  EXPECT_EQ(HelpRow("  --a-very-long-option", "text", 8), "  --a-very-long-option text\n");
  const std::string words =
      "the data directory (default: $VELTRANO_DATA, else the current one, which is where it was started)";
  // The first line ends at 78 characters; " the" would make it 82, so that word moves down.
  EXPECT_EQ(HelpRow("  -d, --data=DIR", words, 29),
            "  -d, --data=DIR             the data directory (default: $VELTRANO_DATA, else\n"
            "                             the current one, which is where it was started)\n");
  // A word longer than a line is never split: it moves whole to the next line, leaving "a" alone
  // above.
  const std::string unbroken(90, 'x');
  EXPECT_EQ(HelpRow("  -w", "a " + unbroken, 6), "  -w  a\n      " + unbroken + "\n");
}

TEST(CommandLineOptions, TableUsageAndVersion) {
  // The text starts two spaces after the longest label, 16 characters, so at 18. Options without a
  // short name are indented to align the long names.
  EXPECT_EQ(OptionTable(kOptions),
            "  -d, --data=DIR  the data directory\n"
            "  -q, --quiet     say less\n"
            "      --help      show this help and exit\n"
            "      --version   show the program's version and exit\n");
  EXPECT_EQ(PrintedText([](std::FILE* out) {
              // The returned 2 is checked inside the callback, while the text written to `out` is
              // compared outside it.
              EXPECT_EQ(RefuseUsage(out, "velcal", "Usage: velcal [OPTION]...", UsageError("unknown option '-x'")), 2);
            }),
            "velcal: unknown option '-x'\nUsage: velcal [OPTION]...\nTry 'velcal --help' for more.\n");
  EXPECT_EQ(PrintedText([](std::FILE* out) { PrintVersion(out, "velconv"); }),
            std::string("velconv (Veltrano) ") + kProgramVersion + "\n");
}

}  // namespace
}  // namespace veltrano
