// The real backend on ncursesw: the model shown as Unicode (or ACS/ASCII where
// the locale is not UTF-8), DOS colours mapped to the terminal's, keys through
// terminfo, mouse presses and releases, tones on a Linux console or the bell.
// Restores the terminal on every way out.
#pragma once

#include <memory>
#include <string>

#include "console/terminal.h"

namespace veltrano {

// What the terminal shows once the program has ended.
enum class ScreenAtEnd {
  // The shell's screen as it was (the program ran on the alternate screen).
  ShellScreenBack,
  // The program's last screen stays, drawn on the shell's own screen; the
  // cursor goes where the screen has it and everything below is erased to the
  // terminal's own colours, so what is printed next reads plainly there.
  ProgramScreenStays,
};

class CursesTerminal : public Terminal {
 public:
  // Starts curses on the controlling terminal. Throws std::runtime_error with a
  // plain message and a hint, without the program's name (the caller puts it
  // in front), when standard input or output is not a terminal or TERM names
  // one that cannot be driven.
  static std::unique_ptr<CursesTerminal> Open(ScreenAtEnd atEnd = ScreenAtEnd::ShellScreenBack);
  // Ends curses and puts the terminal back as it was; safe to call twice.
  virtual void Restore() = 0;
};

}  // namespace veltrano
