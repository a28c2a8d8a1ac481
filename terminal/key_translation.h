// What curses reads (a key code or a character) as the program's key code:
// the key table, the extended keys this terminal's entry names, and the
// characters after an Esc (the Esc key, Alt+letter, or a sequence the entry
// does not know, decoded by the fallback table).
// Mouse reports and resizes are the backend's; they never come here.
#pragma once

#include <cwchar>

#include <optional>
#include <utility>
#include <vector>

namespace veltrano {

class KeyTranslator {
 public:
  // Once curses has read the terminal's entry. Terminfo first: the extended
  // names, then every sequence of the fallback table that the entry also
  // names (the keypad's kpADD and the like), so that curses' code for it
  // means what the table says.
  void LookUpExtendedKeys();
  // What wget_wch returned (`kind` KEY_CODE_YES or OK, and what it read);
  // nothing for what is no key of the program's.
  std::optional<int> Translate(int kind, wint_t input) const;

 private:
  void AddExtendedKey(int cursesKey, int code);
  std::optional<int> TranslateCursesKey(int key) const;

  std::vector<std::pair<int, int>> extendedKeys_;  // curses code, program code
};

}  // namespace veltrano
