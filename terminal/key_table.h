// The one mapping from what curses delivers to the program's key codes
// (console/key_codes.h): function and cursor keys by curses code, typed
// characters (controls, ASCII, CP437 glyphs), Alt+letter as Esc then the
// letter, and the keys terminfo names only by extended names.
// Invariant: every code produced is one the screens' tables know or may ignore.
#pragma once

#include <optional>
#include <span>

namespace veltrano {

// A curses function-key code (get_wch returned KEY_CODE_YES) to the program's code.
std::optional<int> KeyCodeForCursesKey(int cursesKey);
// A typed character (get_wch returned OK): Enter and Backspace in both their
// forms, other controls as themselves, the rest through CP437; empty when the
// character set has no such character.
std::optional<int> KeyCodeForCharacter(char32_t character);
// The letter that followed an Esc, as Alt+letter: minus the letter's scan code.
std::optional<int> KeyCodeForAltLetter(char32_t letter);

// Keys terminfo knows only by an extended capability name; their curses codes
// are looked up at start-up because they differ from terminal to terminal.
struct ExtendedKey {
  const char* terminfoName;
  int code;
};
std::span<const ExtendedKey> ExtendedKeys();

}  // namespace veltrano
