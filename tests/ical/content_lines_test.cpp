// Reading content lines from a text in memory and from a source that gives
// it a few bytes at a time: the same lines, whatever the pieces' edges cut
// (a CR LF, a fold, the byte-order mark); a NUL from a source ends the
// reading at once with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ical/content_lines.h"
#include "tests/ical/piece_source.h"

namespace veltrano::ical {
namespace {

std::vector<std::string> LinesOf(ContentLineReader reader) {
  std::vector<std::string> lines;
  ContentLine line;
  while (reader.Next(line)) lines.push_back(std::to_string(line.number) + ":" + line.text);
  return lines;
}

TEST(ContentLines, APieceAtATimeReadsAsTheWholeText) {
  const std::string text = "\xEF\xBB\xBF" "BEGIN:VCALENDAR\r\nSUMMARY:a long\r\n  folded\r\n\ttext\r\nX:" +
                           std::string(200'000, 'y') + "\nLAST:no break at the end";
  const std::vector<std::string> whole = LinesOf(ContentLineReader(text));
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole[0], "1:BEGIN:VCALENDAR");
  EXPECT_EQ(whole[1], "2:SUMMARY:a long foldedtext");
  EXPECT_EQ(whole[2].size(), 4 + 200'000u);
  EXPECT_EQ(whole[3], "6:LAST:no break at the end");
  for (std::size_t piece : {1u, 2u, 3u, 7u, 65536u}) {
    PieceSource source(text, piece);
    EXPECT_EQ(LinesOf(ContentLineReader(source)), whole) << "pieces of " << piece;
  }
}

// LF, CR LF and a CR alone each end a line, mixed in one text too; a CR LF
// is one break even when a piece ends between its two bytes.
TEST(ContentLines, EveryKindOfLineEndEndsALine) {
  const std::vector<std::string> expected = {"1:BEGIN:VCALENDAR", "2:SUMMARY:folded text", "4:END:VCALENDAR"};
  for (const char* text : {"BEGIN:VCALENDAR\r\nSUMMARY:folded\r\n  text\r\nEND:VCALENDAR\r\n",
                                 "BEGIN:VCALENDAR\rSUMMARY:folded\r  text\rEND:VCALENDAR\r",
                                 "BEGIN:VCALENDAR\nSUMMARY:folded\r  text\r\nEND:VCALENDAR"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(LinesOf(ContentLineReader(text)), expected);
    for (std::size_t piece : {1u, 2u, 16u, 17u}) {
      PieceSource source(text, piece);
      EXPECT_EQ(LinesOf(ContentLineReader(source)), expected) << "pieces of " << piece;
    }
  }
  std::string nulLater = "A:1\rB:2\r\nC:";
  nulLater += '\0';
  PieceSource nul(nulLater, 3);
  ContentLineReader reader(nul);
  ContentLine line;
  while (reader.Next(line)) {
  }
  EXPECT_EQ(reader.NulLine(), 3) << "lines counted as they end";
}

TEST(ContentLines, ANulFromASourceEndsTheReadingAtOnce) {
  std::string text = "A:1\r\nB:2\r\nC:";
  text += '\0';
  text += " and more\r\nD:4\r\n";
  PieceSource nul(text, 4);
  ContentLineReader reader(nul);
  ContentLine line;
  int read = 0;
  while (reader.Next(line)) ++read;
  EXPECT_LE(read, 2);
  EXPECT_EQ(reader.NulLine(), 3);
}

}  // namespace
}  // namespace veltrano::ical
