// The characters after an Esc are read from curses itself, each waiting at
// most the escape delay, so a key split up by a slow link still arrives whole.
#include "terminal/key_translation.h"

#include <curses.h>

#include "console/key_codes.h"
#include "terminal/key_sequences.h"
#include "terminal/key_table.h"
#include "terminal/terminfo_output.h"

namespace veltrano {
namespace {

// The characters behind an Esc, as curses has them (buffered or arriving).
class CursesUnitSource final : public KeyUnitSource {
 public:
  ~CursesUnitSource() override { wtimeout(stdscr, 0); }

  std::optional<char32_t> Next(int waitMs) override {
    wtimeout(stdscr, waitMs);
    wint_t input = 0;
    const int kind = wget_wch(stdscr, &input);
    if (kind == OK) return static_cast<char32_t>(input);
    if (kind == KEY_CODE_YES) ungetch(static_cast<int>(input));  // a key of its own, read next
    return std::nullopt;
  }

  void PutBack(char32_t character) override { unget_wch(static_cast<wchar_t>(character)); }
};

// What curses hands over as Esc: the Esc key, Alt+letter, or a key whose
// sequence the terminfo entry does not know, decoded by the fallback table.
std::optional<int> EscOrAltLetter() {
  CursesUnitSource source;
  return ReadAfterEsc(source, get_escdelay());
}

}  // namespace

void KeyTranslator::LookUpExtendedKeys() {
  for (const ExtendedKey& key : ExtendedKeys()) {
    const char* sequence = TerminfoString(key.terminfoName);
    if (sequence != nullptr) AddExtendedKey(key_defined(sequence), key.code);
  }
  for (const KeySequence& row : KeySequences()) AddExtendedKey(key_defined(row.bytes.c_str()), row.code);
}

void KeyTranslator::AddExtendedKey(int cursesKey, int code) {
  if (cursesKey <= 0 || KeyCodeForCursesKey(cursesKey)) return;
  for (const auto& known : extendedKeys_) {
    if (known.first == cursesKey) return;
  }
  extendedKeys_.emplace_back(cursesKey, code);
}

std::optional<int> KeyTranslator::Translate(int kind, wint_t input) const {
  if (kind == KEY_CODE_YES) return TranslateCursesKey(static_cast<int>(input));
  if (input == static_cast<wint_t>(kKeyEsc)) return EscOrAltLetter();
  return KeyCodeForCharacter(static_cast<char32_t>(input));
}

std::optional<int> KeyTranslator::TranslateCursesKey(int key) const {
  for (const auto& [cursesKey, code] : extendedKeys_) {
    if (cursesKey == key) return code;
  }
  return KeyCodeForCursesKey(key);
}

}  // namespace veltrano
