// The fallback table of xterm-style key sequences, beside terminfo: what a key
// sends on the common terminals when the terminfo entry in use does not name it
// (Home as ESC [1~ under xterm-256color inside tmux, Ctrl+Home as ESC [1;5H
// under screen, the keypad in application mode as ESC O p..y), and the reader
// that takes such a sequence, or Esc, or Alt+letter, from what follows an Esc.
// Invariants: every row maps one whole sequence to one program key code (the
// keypad's keys to the characters a PC keyboard gives with Num Lock on); an
// incomplete or unknown sequence is swallowed whole, never read as Esc.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrano {

struct KeySequence {
  std::string bytes;  // ESC included
  int code;           // the program's key code (console/key_codes.h)
};

// Every row of the table.
std::span<const KeySequence> KeySequences();
// The code of a whole sequence, or empty when the table lacks it.
std::optional<int> KeyCodeForSequence(std::string_view bytes);

// Where the reader takes the characters after an Esc from.
class KeyUnitSource {
 public:
  virtual ~KeyUnitSource() = default;
  // The next character, waiting at most `waitMs`; empty when none came (or
  // when what comes next is no character, such as a key already decoded).
  virtual std::optional<char32_t> Next(int waitMs) = 0;
  // Hands a character back, to be the next one read.
  virtual void PutBack(char32_t character) = 0;
};

// Reads what follows an Esc that has just been taken. The character right
// behind the Esc is taken only if it is there already: the terminal library
// hands Esc over once its escape delay has passed without more. Inside a
// sequence, each further character may take up to `delayMs` to arrive, so a
// key split up by a slow link still arrives whole. Returns Esc (27),
// Alt+letter, the table's code, or empty for a sequence swallowed unknown.
std::optional<int> ReadAfterEsc(KeyUnitSource& source, int delayMs);

// The escape delay in milliseconds: ESCDELAY from the environment when it is a
// number, otherwise 100 (long enough for a key over ssh or a slow link, short
// enough that a lone Esc still feels immediate).
int EscapeDelayMs(const char* escDelayVariable);

}  // namespace veltrano
