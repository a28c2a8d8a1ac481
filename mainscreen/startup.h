// Start-up: the command line (GNU-style long options first, then the last
// character of the rest chooses the display), the help lines, the title screen and the first
// main screen. The command line is read before the terminal is opened, so the
// help answers without touching the terminal or any file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "session/program_state.h"

namespace veltrano {

enum class DisplayChoice { Colour, Monochrome, Adapter, Help };

// What the command line asked for. An empty printer destination means the
// default one (chosen when the terminal opens); an empty data directory the
// current directory.
struct StartOptions {
  DisplayChoice display = DisplayChoice::Colour;
  std::string printerPath;
  std::string printFormat;  // --print-format as given; empty: $VELTRANO_PRINT_FORMAT, else by destination
  std::string dataDirectory;
  bool fullHelp = false;  // --help: every option, not just the three lines of "/?"
  bool version = false;
};

// `arguments` without the program name. --printer, --data (-d), --help (-h)
// and --version (-V) (with "=VALUE" or the value as the next argument) are
// taken out; the rest, joined with single blanks, decides the display by its
// last character. Throws UsageError for an option it does not know, and for a
// word that starts with "-" unless its last character is B, C or ?.
StartOptions ParseCommandLine(const std::vector<std::string>& arguments);
// The usage line a refused command line is answered with.
extern const char* const kVeltranoUsage;
// DisplayMode (0 colour, 1 monochrome) for a choice other than Help.
int ResolveDisplayMode(DisplayChoice choice, int adapterType);
// The three help lines of "/?".
void PrintHelp(std::FILE* out);
// --help: the usage, every option and the environment.
void PrintFullHelp(std::FILE* out);

// The title screen until a key, then the main screen until the user quits.
void StartVeltrano(ProgramState& state);

}  // namespace veltrano
