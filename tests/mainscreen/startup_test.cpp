// Start-up: the command line's last-character rule with the long options taken
// out first, the display mode against the adapter, the help lines, and the
// date texts of the status row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "options/command_line.h"
#include "session/date_texts.h"
#include "mainscreen/startup.h"
#include "tests/support/stream_text.h"

namespace veltrano {
namespace {

using testing::PrintedText;

constexpr int kColourAdapter = 7;
constexpr int kMonochromeAdapter = 1;

struct CommandLineCase {
  std::vector<std::string> arguments;
  int onColourAdapter;      // DisplayMode, or -1 for the help
  int onMonochromeAdapter;
};

TEST(CommandLine, OnlyTheLastCharacterCounts) {
  const std::vector<CommandLineCase> cases = {
      {{}, 0, 0},                 // no arguments: colour whatever the adapter says
      {{"/B"}, 1, 1},
      {{"/b"}, 1, 1},
      {{"/C"}, 0, 0},
      {{"/c"}, 0, 0},
      {{"/B "}, 0, 1},            // a trailing blank leaves the adapter's verdict
      {{"b"}, 1, 1},
      {{"/X"}, 0, 1},
      {{"   "}, 0, 0},            // only blanks: the empty text
      {{"/C", "/B"}, 1, 1},
      {{"/B", "/C"}, 0, 0},
      {{"/?"}, -1, -1},
      {{"?"}, -1, -1},
      {{"/B?"}, -1, -1},
      {{"/B", "--printer=/tmp/out"}, 1, 1},  // long options do not count
      {{"--printer=/tmp/out"}, 0, 0},
      {{"/B", "--printer", "/tmp/out"}, 1, 1},  // nor does the value after one
      {{"--data", "/tmp/b", "/C"}, 0, 0},
      {{"-d", "/tmp/b", "-b"}, 1, 1},  // a dash word with a meaning for its last character
      {{"-xc"}, 0, 0},
      {{"-?"}, -1, -1},
  };
  for (const CommandLineCase& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    const StartOptions options = ParseCommandLine(c.arguments);
    if (c.onColourAdapter < 0) {
      EXPECT_EQ(options.display, DisplayChoice::Help);
      continue;
    }
    EXPECT_NE(options.display, DisplayChoice::Help);
    EXPECT_EQ(ResolveDisplayMode(options.display, kColourAdapter), c.onColourAdapter);
    EXPECT_EQ(ResolveDisplayMode(options.display, kMonochromeAdapter), c.onMonochromeAdapter);
  }
}

TEST(CommandLine, LongOptions) {
  const StartOptions none = ParseCommandLine({});
  EXPECT_EQ(none.printerPath, "");  // the default destination, chosen later
  EXPECT_EQ(none.dataDirectory, "");
  EXPECT_FALSE(none.fullHelp);
  EXPECT_FALSE(none.version);
  const StartOptions given = ParseCommandLine({"--printer=|lp -o raw", "/B", "--data", "/srv/book"});
  EXPECT_EQ(given.printerPath, "|lp -o raw");
  EXPECT_EQ(given.dataDirectory, "/srv/book");
  EXPECT_TRUE(ParseCommandLine({"/B", "--help"}).fullHelp);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  EXPECT_TRUE(ParseCommandLine({"-h"}).fullHelp);
  EXPECT_TRUE(ParseCommandLine({"-V"}).version);
  EXPECT_EQ(ParseCommandLine({"-d", "../other"}).dataDirectory, "../other");
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--printer="}, {"--printer"}, {"--data"}, {"--colour"}, {"--help=x"},
        {"-x"}, {"-zz"}, {"/B", "-d"}, {"-dfoo"}}) {
    SCOPED_TRACE(refused.front());
    EXPECT_THROW(ParseCommandLine(refused), UsageError);
  }
}

TEST(CommandLine, FullHelpNamesEveryOptionAndTheEnvironment) {
  const std::string text = PrintedText(PrintFullHelp);
  for (const char* named : {"/B", "/C", "/?", "--data=DIR", "--printer=DEST", "--help", "--version",
                            "ESCDELAY", "VELTRANO_PRINTER", "|lp -s -o raw"}) {
    EXPECT_NE(text.find(named), std::string::npos) << named;
  }
  // The display words and the long options are one table: one column of help texts.
  const std::size_t dataRow = text.find("\n  -d, --data=DIR") + 1;
  const std::size_t column = text.find("the data directory", dataRow) - dataRow;
  for (const char* word : {"  /B ", "  /C ", "  /? "}) {
    const std::size_t at = text.find(word);
    ASSERT_NE(at, std::string::npos) << word;
    EXPECT_EQ(text.find_first_not_of(' ', at + 4) - at, column) << word;
  }
}

TEST(CommandLine, HelpPrintsExactlyThreeLines) {
  EXPECT_EQ(PrintedText(PrintHelp),
            "Valid command line options:\n"
            "  /B - Force monochrome display.\n"
            "  /C - Force color mode\n");
}

TEST(DateTexts, WeekdayInCapitalsMonthWithFullStop) {
  struct Case {
    const char* date;
    const char* text;
  };
  for (const Case c : {Case{"12-05-1994", "MON  Dec. 05, 1994"},
                       Case{"01-01-1900", "SUN  Jan. 01, 1900"},
                       Case{"02-29-1996", "THU  Feb. 29, 1996"},
                       Case{"11-17-2065", "TUE  Nov. 17, 2065"}}) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DateText(c.date), c.text);
  }
}

TEST(DateTexts, MachineDateHasTheTenCharacterForm) {
  const std::string today = MachineDateText();
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[2], '-');
  EXPECT_EQ(today[5], '-');
  EXPECT_EQ(DateText(today).size(), 18u);
}

}  // namespace
}  // namespace veltrano
