// The terminfo strings the backend sends itself, beside curses' own output.
#pragma once

namespace veltrano {

// The terminfo string capability `name`, or nothing where the entry lacks it.
const char* TerminfoString(const char* name);
// Writes `bytes` (nothing for nullptr) to the terminal, whole.
void WriteToTerminal(const char* bytes);

}  // namespace veltrano
