// The real backend on ncursesw: the model shown as Unicode (or ACS/ASCII where
// the locale is not UTF-8), DOS colours mapped to the terminal's, keys through
// terminfo, mouse presses and releases, tones on a Linux console or the bell.
// Restores the terminal on every way out.
#pragma once

#include <memory>
#include <string>

#include "console/terminal.h"

namespace veltrano {

class CursesTerminal : public Terminal {
 public:
  // Starts curses on the controlling terminal. Throws std::runtime_error with a
  // plain message and a hint, without the program's name (the caller puts it
  // in front), when standard input or output is not a terminal or TERM names
  // one that cannot be driven.
  static std::unique_ptr<CursesTerminal> Open();
  // Ends curses and puts the terminal back as it was; safe to call twice.
  virtual void Restore() = 0;
};

}  // namespace veltrano
