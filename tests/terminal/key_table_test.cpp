// The key table: curses keys, typed characters and Alt+letters to the
// program's codes, and the extended terminfo names looked up at start-up.
#include "terminal/key_table.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/key_codes.h"

namespace veltrano {
namespace {

// Runs rows of input and expected code through the lookups for curses keys, typed characters and
// Alt+letters, then searches the list of extended terminfo names. The three lookup tests share one
// row type: its input is an int so that it can hold a curses key number as well as a character,
// and an empty expected value means that the lookup must give no code.
struct Row {
  int input;
  std::optional<int> expected;
};

TEST(KeyTable, CursesKeysGiveMinusTheirScanCodes) {
  const Row rows[] = {
      {KEY_F(1), kKeyF1},       {KEY_F(5), kKeyF5},         {KEY_F(10), kKeyF10},
      {KEY_UP, kKeyUp},         {KEY_DOWN, kKeyDown},       {KEY_LEFT, kKeyLeft},
      {KEY_RIGHT, kKeyRight},   {KEY_HOME, kKeyHome},       {KEY_END, kKeyEnd},
      {KEY_PPAGE, kKeyPgUp},    {KEY_NPAGE, kKeyPgDn},      {KEY_IC, kKeyIns},
      {KEY_DC, kKeyDel},        {KEY_BACKSPACE, kKeyBackspace}, {KEY_ENTER, kKeyEnter},
      {KEY_A1, '7'},            {KEY_C3, '3'},            {KEY_B2, '5'},
      {KEY_MOUSE, std::nullopt}, {KEY_F(20), std::nullopt}, {KEY_RESIZE, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "curses key " << row.input);
    EXPECT_EQ(KeyCodeForCursesKey(row.input), row.expected);
  }
}

TEST(KeyTable, TypedCharactersGiveTheirCp437Codes) {
  // The accented rows show that the code point itself is not the answer: U+00FF is 255 as a number
  // but must give 152, while 255 belongs to U+00A0.
  const Row rows[] = {
      {'\r', kKeyEnter},  {'\n', kKeyEnter},   {127, kKeyBackspace}, {'\b', kKeyBackspace},
      {'\t', kKeyTab},    {27, kKeyEsc},       {3, 3},  // Ctrl-C is a key
      {'+', 43},          {'a', 'a'},          {'~', '~'},
      {U'é', 130},        {U'Ç', 128},         {U'ÿ', 152},          {U'£', 156},
      {U'\u00A0', 255},   {0, std::nullopt},   {U'€', std::nullopt}, {U'\u4E2D', std::nullopt},
      // A glyph of a control code is not a way to type that control.
      {U'☺', std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "character U+" << std::hex << row.input);
    EXPECT_EQ(KeyCodeForCharacter(static_cast<char32_t>(row.input)), row.expected);
  }
}

TEST(KeyTable, AltLettersFollowTheKeyboardRows) {
  // The first and last letters pin the ends of each keyboard row: Q to P is ten keys, -16 to -25;
  // A to L nine, -30 to -38; Z to M seven, -44 to -50.
  const Row rows[] = {
      {'c', kKeyAltC}, {'C', kKeyAltC}, {'r', kKeyAltR}, {'q', -16}, {'p', -25},
      {'a', -30},      {'l', -38},      {'z', -44},      {'m', -50}, {'1', std::nullopt},
      {'[', std::nullopt}, {U'é', std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "Alt+" << static_cast<char>(row.input));
    EXPECT_EQ(KeyCodeForAltLetter(static_cast<char32_t>(row.input)), row.expected);
  }
}

TEST(KeyTable, CtrlHomeAndCtrlEndAreLookedUpByTheirTerminfoNames) {
  // Both start empty, and an empty optional equals no code, so a name absent from the list fails
  // below.
  std::optional<int> home;
  std::optional<int> end;
  for (const ExtendedKey& key : ExtendedKeys()) {
    if (std::string(key.terminfoName) == "kHOM5") home = key.code;
    if (std::string(key.terminfoName) == "kEND5") end = key.code;
  }
  EXPECT_EQ(home, kKeyCtrlHome);
  EXPECT_EQ(end, kKeyCtrlEnd);
}

}  // namespace
}  // namespace veltrano
