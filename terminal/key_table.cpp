// The key tables. Invariant: one row per key; lookups never fall back to a
// guessed code, so a key the tables lack is dropped rather than misread.
#include "terminal/key_table.h"

#include <curses.h>

#include <array>
#include <string_view>

#include "console/key_codes.h"
#include "text/cp437.h"

namespace veltrano {
namespace {

struct CursesKey {
  int cursesKey;
  int code;
};

const std::array<CursesKey, 30> kCursesKeys{{
    {KEY_F(1), kKeyF1},       {KEY_F(2), kKeyF2},       {KEY_F(3), kKeyF3},
    {KEY_F(4), kKeyF4},       {KEY_F(5), kKeyF5},       {KEY_F(6), kKeyF6},
    {KEY_F(7), kKeyF7},       {KEY_F(8), kKeyF8},       {KEY_F(9), kKeyF9},
    {KEY_F(10), kKeyF10},     {KEY_F(11), kKeyF11},     {KEY_F(12), kKeyF12},
    {KEY_UP, kKeyUp},         {KEY_DOWN, kKeyDown},     {KEY_LEFT, kKeyLeft},
    {KEY_RIGHT, kKeyRight},   {KEY_HOME, kKeyHome},     {KEY_END, kKeyEnd},
    {KEY_PPAGE, kKeyPgUp},    {KEY_NPAGE, kKeyPgDn},    {KEY_IC, kKeyIns},
    {KEY_DC, kKeyDel},        {KEY_BACKSPACE, kKeyBackspace},
    {KEY_ENTER, kKeyEnter},   {KEY_BTAB, kKeyShiftTab},
    // The keypad's corners and centre, which terminals report apart only in
    // application mode: the digits, as a PC keypad types them with Num Lock on.
    {KEY_A1, '7'},            {KEY_A3, '9'},            {KEY_B2, '5'},
    {KEY_C1, '1'},            {KEY_C3, '3'},
}};

constexpr std::array<ExtendedKey, 6> kExtendedKeys{{
    {"kHOM5", kKeyCtrlHome},
    {"kEND5", kKeyCtrlEnd},
    {"kLFT5", kKeyCtrlLeft},
    {"kRIT5", kKeyCtrlRight},
    {"kPRV5", kKeyCtrlPgUp},
    {"kNXT5", kKeyCtrlPgDn},
}};

// Characters whose code differs from the character: both forms of Enter and
// Backspace that terminals send.
constexpr std::array<CursesKey, 4> kControlAliases{{
    {'\n', kKeyEnter}, {'\r', kKeyEnter}, {127, kKeyBackspace}, {'\b', kKeyBackspace},
}};

// The rows of letter keys and the scan code of each row's first key.
struct LetterRow {
  std::string_view letters;
  int firstScanCode;
};
constexpr std::array<LetterRow, 3> kLetterRows{{
    {"QWERTYUIOP", 16},
    {"ASDFGHJKL", 30},
    {"ZXCVBNM", 44},
}};

template <typename Table>
std::optional<int> Find(const Table& table, int key) {
  for (const CursesKey& row : table) {
    if (row.cursesKey == key) return row.code;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> KeyCodeForCursesKey(int cursesKey) { return Find(kCursesKeys, cursesKey); }

std::optional<int> KeyCodeForCharacter(char32_t character) {
  if (const auto alias = Find(kControlAliases, static_cast<int>(character))) return alias;
  // NUL is no key of its own (on a PC it prefixes extended keys).
  if (character >= 1 && character < 32) return static_cast<int>(character);
  if (const auto byte = Cp437FromUnicode(character)) return *byte;
  return std::nullopt;
}

std::optional<int> KeyCodeForAltLetter(char32_t letter) {
  const char32_t upper = (letter >= U'a' && letter <= U'z') ? letter - U'a' + U'A' : letter;
  if (upper < U'A' || upper > U'Z') return std::nullopt;
  for (const LetterRow& row : kLetterRows) {
    const auto at = row.letters.find(static_cast<char>(upper));
    if (at != std::string_view::npos) {
      return -(row.firstScanCode + static_cast<int>(at));
    }
  }
  return std::nullopt;
}

std::span<const ExtendedKey> ExtendedKeys() { return kExtendedKeys; }

}  // namespace veltrano
