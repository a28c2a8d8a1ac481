// The locale the program shows its screen in: the user's, and where the user
// asked for a UTF-8 locale that is not installed, C.UTF-8, so that a UTF-8
// terminal still gets the screen's glyphs rather than the ASCII stand-ins.
// Invariant: the fallback is taken only when the request named UTF-8.
#pragma once

#include <string>

namespace veltrano {

// The locale to fall back to when the one requested could not be set: the
// first set of LC_ALL, LC_CTYPE and LANG decides; empty when it does not ask
// for UTF-8 (or none is set).
std::string FallbackLocale(const char* lcAll, const char* lcCtype, const char* lang);

// setlocale(LC_ALL, "") with the fallback above; call it before anything is shown.
void UseTerminalLocale();

}  // namespace veltrano
