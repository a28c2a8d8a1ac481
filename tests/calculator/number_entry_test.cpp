// The number entry on the scripted backend: editing keys, the ending codes,
// the value read back from the field, the limit and the cursor's shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/number_entry.h"
#include "console/key_codes.h"
#include "tests/calculator/calculator_fixture.h"

namespace veltrano::testing {
namespace {

// Each test queues its whole key script on the terminal first and then calls EnterNumber, which
// returns once an ending key is accepted. The returned code, text and column are compared with the
// script, and often with the cells on the screen as well. What has to be seen during the entry is
// checked by AtKey hooks, so these must be set before the call. Console and terminal last for a
// whole test, so in loops and repeated calls an entry starts on whatever the one before it left
// behind.
constexpr int kRow = 10;
constexpr int kFirst = 35;  // S
// Inclusive, so the field is 47 - 35 + 1 = 13 cells wide. The cursor never moves beyond this cell,
// even when the field is full.
constexpr int kLast = 47;   // E

class NumberEntryTest : public CalculatorTest {
 protected:
  // Queue an ending key before calling this, since the entry goes on until one is accepted.
  NumberEntry Enter() { return EnterNumber(console, kFieldAttribute, kRow, kFirst); }
};

// The field's 13 characters as a test writes them: `text`, blank-padded.
std::string FieldOf(const std::string& text) { return text + std::string(13 - text.size(), ' '); }

struct Key {
  int code = 0;
  std::string typed;  // typed one character at a time when `code` is 0
};

TEST_F(NumberEntryTest, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<Key> keys;  // the ending key "=" follows
    std::string text;
    // The cursor's screen column when the ending key comes, not an offset into the text.
    int column;
  };
  const Key home{kKeyHome, ""}, ins{kKeyIns, ""}, del{kKeyDel, ""}, end{kKeyEnd, ""};
  const Key left{kKeyLeft, ""}, right{kKeyRight, ""}, rubOut{kKeyBackspace, ""};
  // The last cell is the special one. In "1.0000000000079" the 13th character fills it, the cursor
  // stays there, and 7 and then 9 overwrite it. Backspace there depends on its content: if filled,
  // that cell is blanked and the cursor stays; if blank, column 46 is blanked and the cursor moves
  // onto it.
  const std::vector<Case> cases = {
      {"digits and a point", {{0, "12.5"}}, "12.5", kFirst + 4},
      {"typing past the end overwrites the last cell", {{0, "1.0000000000079"}}, "1.00000000009", kLast},
      {"insert shifts the rest right", {{0, "123"}, home, ins, {0, "9"}}, "9123", kFirst + 1},
      {"insert in a full field drops the last cell", {{0, "1.23456789012"}, home, ins, {0, "5"}},
       "51.2345678901", kFirst + 1},
      {"insert in the last cell overwrites it", {{0, "1.23456789012"}, ins, {0, "7"}}, "1.23456789017", kLast},
      {"Del pulls the rest left", {{0, "1234"}, home, right, del}, "134", kFirst + 1},
      {"Del in the last cell blanks it", {{0, "1.23456789012"}, del}, "1.2345678901", kLast},
      {"Backspace blanks the cell before and shifts nothing", {{0, "1234"}, left, rubOut}, "12 4",
       kFirst + 2},
      {"Backspace at the first cell does nothing", {{0, "12"}, home, rubOut}, "12", kFirst},
      {"Backspace in a full last cell blanks it, cursor stays",
       {{0, "1.23456789012"}, rubOut}, "1.2345678901", kLast},
      {"Backspace on a blank last cell blanks the one before",
       {{0, "1.2345678901"}, right, rubOut}, "1.234567890", kLast - 1},
      {"End goes after the last character", {{0, "1"}, right, {0, "2"}, home, end}, "1 2",
       kFirst + 3},
      {"End on a blank field goes home", {right, right, end}, "", kFirst},
      {"arrows stay inside the field", {home, left, left, {0, "7"}}, "7", kFirst + 1},
      {"other keys are ignored", {{0, "1a 2"}, {kKeyUp, ""}, {kKeyF1, ""}, {0, "3"}}, "123",
       kFirst + 3},
  };
  // No case clears the field or the insert mode of the one before, so the expected texts also
  // depend on each entry starting blank and overwriting.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Key& key : c.keys) {
      if (key.code != 0) terminal.Key(key.code);
      // Called for special keys too; their `typed` is empty, so it adds nothing.
      terminal.Type(key.typed);
    }
    terminal.Type("=");
    const NumberEntry entry = Enter();
    EXPECT_EQ(entry.code, kEndEquals);
    EXPECT_EQ(entry.text, FieldOf(c.text));
    EXPECT_EQ(TextAt(kRow, kFirst, 13), FieldOf(c.text)) << "the text is the screen's";
    EXPECT_EQ(entry.column, c.column);
  }
}

TEST_F(NumberEntryTest, EndingCodesOnABlankFieldGiveZero) {
  const std::vector<std::pair<int, int>> keys = {
      {'+', kEndPlus},      {'-', kEndMinus},  {'*', kEndTimes},
      {'/', kEndDivide},    {'=', kEndEquals}, {kKeyF7, kEndPrinter},
      {kKeyEnter, kEndEnter}, {kKeyEsc, kEndEsc},
  };
  for (const auto& [key, code] : keys) {
    terminal.Key(key);
    const NumberEntry entry = Enter();
    EXPECT_EQ(entry.code, code) << key;
    EXPECT_EQ(FieldValue(entry.text), 0) << key;
  }
}

// Blanks are skipped wherever they stand, so " 1 . 2 5" reads as 1.25, while a second point stops
// the reading: "12.5.3" gives 12.5. A point with no digits counts as 0.
TEST_F(NumberEntryTest, TheValueRule) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"12.5.3", 12.5}, {"1 2", 12},   {"", 0},     {"   .5", 0.5},
      {"5.", 5},        {".", 0},      {" 1 . 2 5", 1.25}, {"1000000000.01", 1000000000.01},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_DOUBLE_EQ(FieldValue(FieldOf(text)), value) << '"' << text << '"';
  }
}

TEST_F(NumberEntryTest, TheFieldIsBlankGreyAndStartsInOverwriteMode) {
  console.screen.cursorShape = CursorShape::Block;  // left by an earlier entry
  terminal.Pause(1).Key('=');
  AtKey('=', [&] {
    EXPECT_EQ(TextAt(kRow, kFirst, 13), std::string(13, ' '));
    for (int col = kFirst; col <= kLast; ++col) {
      EXPECT_EQ(console.screen.At(kRow, col).attr, kFieldAttribute) << col;
    }
    // Column 48, just past the field, must keep its own attribute.
    EXPECT_EQ(console.screen.At(kRow, kLast + 1).attr, 0x07) << "only 13 cells";
    EXPECT_EQ(terminal.Shown().cursorShape, CursorShape::Underline);
    EXPECT_TRUE(terminal.Shown().cursorVisible);
    EXPECT_EQ(terminal.Shown().cursorRow, kRow);
    EXPECT_EQ(terminal.Shown().cursorCol, kFirst);
  });
  Enter();
}

TEST_F(NumberEntryTest, InsLeavesABlockCursorAndInsAgainAnUnderline) {
  terminal.Type("5").Key(kKeyIns).Key(kKeyEsc);
  Enter();
  EXPECT_EQ(console.screen.cursorShape, CursorShape::Block);
  // This entry starts with the block cursor left by the first one. Two presses end in an underline
  // only if the entry began in overwrite mode; had insert mode carried over, they would end in a
  // block.
  terminal.Type("5").Key(kKeyIns).Key(kKeyIns).Key(kKeyEsc);
  Enter();
  EXPECT_EQ(console.screen.cursorShape, CursorShape::Underline);
}

TEST_F(NumberEntryTest, TheLimitIsTenThousandMillion) {
  terminal.Type("10000000000=");
  NumberEntry entry = Enter();
  EXPECT_EQ(entry.code, kEndEquals);
  EXPECT_EQ(FieldValue(entry.text), 10000000000.0);
  // The limit itself is accepted without a sound. This also shows that the tones counted at the
  // end all come from the second entry.
  EXPECT_TRUE(terminal.ToneFrequencies().empty());

  // Above it every ending key is refused with the tune, Esc included, and the
  // field stays as it is until the number is made smaller.
  terminal.Type("10000000001=").Key(kKeyEsc).Key(kKeyF7).Key(kKeyEnter);
  AtKey(kKeyBackspace, [&] { EXPECT_EQ(TextAt(kRow, kFirst, 13), FieldOf("10000000001")); });
  // Backspace takes off the final 1, leaving 1000000000, which is below the limit, so this Esc is
  // accepted where the earlier one was refused.
  terminal.Key(kKeyBackspace).Key(kKeyEsc);
  entry = Enter();
  EXPECT_EQ(entry.code, kEndEsc);
  EXPECT_EQ(entry.text, FieldOf("1000000000"));
  // Four refusals, for =, Esc, F7 and Enter, at two tones each; the accepted Esc adds none.
  EXPECT_EQ(terminal.ToneFrequencies(), (std::vector<int>{311, 247, 311, 247, 311, 247, 311, 247}));
}

TEST_F(NumberEntryTest, AnIdleFieldBlocksUntilTheNextKey) {
  terminal.Pause(500).Key(kKeyEsc);
  Enter();
  EXPECT_EQ(terminal.Ticks(), 500u);
  // An entry that polled would wake about once a tick, some 500 times.
  EXPECT_LE(terminal.wakeUps, 2);
}

}  // namespace
}  // namespace veltrano::testing
