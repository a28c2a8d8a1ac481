// Start-up: the command line (long options first, then the last character of
// the rest chooses the display), the help lines, the title screen and the first
// main screen. The command line is read before the terminal is opened, so the
// help answers without touching the terminal or any file.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/printer.h"
#include "mainscreen/program_state.h"

namespace veltrano {

enum class DisplayChoice { Colour, Monochrome, Adapter, Help };

struct StartOptions {
  DisplayChoice display = DisplayChoice::Colour;
  std::string printerPath = kDefaultPrinter;
};

// A long option that cannot be used as given; the message says why.
struct CommandLineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `arguments` without the program name. --printer=PATH and --help are taken
// out; the rest, joined with single blanks, decides by its last character.
StartOptions ParseCommandLine(const std::vector<std::string>& arguments);
// DisplayMode (0 colour, 1 monochrome) for a choice other than Help.
int ResolveDisplayMode(DisplayChoice choice, int adapterType);
// The three help lines.
void PrintHelp(std::FILE* out);

// The title screen until a key, then the main screen until the user quits.
void StartVeltrano(ProgramState& state);

}  // namespace veltrano
