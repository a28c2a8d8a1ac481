// GNU-style command lines, the same for every Veltrano program (veltrano,
// velconv, velcal). A program declares its options in a table of OptionSpec
// and gets back what was given, in order, and the operands:
//
//   --name=VALUE  or  --name VALUE     an option that takes a value
//   --name                             an option that takes none (a flag)
//   -x VALUE, -xVALUE, -x              the same by a short name, when it has one
//   --                                 ends the options; all after it are operands
//   anything else                      an operand ("-" alone is one too)
//
// Nothing is silently ignored: an undeclared option, a missing or empty value,
// a value given to a flag are a UsageError whose what() is one line naming the
// option. RefuseUsage prints it the usual way ("prog: message", the usage, a
// pointer to --help) and gives the exit status 2. Parsing never touches a
// terminal or a file, so a program parses before it opens either.
//
// Example (velcal):
//   constexpr OptionSpec kOptions[] = {
//       {"data", 'd', "DIR", "the data directory (default: the current directory)"},
//       kHelpOption, kVersionOption};
//   const ParsedOptions given = ParseOptions(kOptions, CommandArguments(argc, argv));
//   if (given.Has("help")) { ... OptionTable(kOptions) ... }
//   if (given.Has("version")) { PrintVersion(stdout, "velcal"); return 0; }
//   const std::string data = given.Value("data").value_or(".");
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrano {

struct OptionSpec {
  std::string_view name;       // the long name without its dashes: "data"
  char shortName = 0;          // 'd', or 0 for none
  std::string_view valueName;  // "DIR" for an option that takes a value; empty for a flag
  std::string_view help;       // one line for the option table
};

inline constexpr OptionSpec kHelpOption{"help", 0, "", "show this help and exit"};
inline constexpr OptionSpec kVersionOption{"version", 0, "", "show the program's version and exit"};
// The same with the short names the programs take: -h and -V.
inline constexpr OptionSpec kShortHelpOption{"help", 'h', "", "show this help and exit"};
inline constexpr OptionSpec kShortVersionOption{"version", 'V', "", "show the program's version and exit"};

struct GivenOption {
  std::string name;   // the long name, also when the short one was typed
  std::string value;  // empty for a flag
};

struct ParsedOptions {
  std::vector<GivenOption> given;     // in the order typed
  std::vector<std::string> operands;  // in the order typed

  bool Has(std::string_view name) const;
  // The value given last for `name` (a later --data overrides an earlier one).
  std::optional<std::string> Value(std::string_view name) const;
};

// How a word like "-b" is read. Veltrano's display words ("/B", "-b", "b":
// only the last character counts) are operands, but for a dash and one
// declared short name ("-d DIR", "-h"); the other programs' are short options.
enum class DashWords { AreOptions, AreOperands };

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `arguments` without the program name. Throws UsageError.
ParsedOptions ParseOptions(std::span<const OptionSpec> options, const std::vector<std::string>& arguments,
                           DashWords dashWords = DashWords::AreOptions);

// argv[1..argc-1] as strings.
std::vector<std::string> CommandArguments(int argc, char** argv);

// The options laid out for --help, one row each, help texts aligned:
//   "  -d, --data=DIR      the data directory\n"
// A help text too long for 80 columns goes on under its column (HelpRow).
std::string OptionTable(std::span<const OptionSpec> options);

// The column at which OptionTable's help texts start, for rows of other
// words laid out beside the table.
std::size_t OptionTableColumn(std::span<const OptionSpec> options);

// One row of a help table: `left` padded to `column`, then `help` broken
// between words so that no line is wider than 79 columns, the lines after
// the first starting at `column`. Ends with a newline.
std::string HelpRow(std::string left, std::string_view help, std::size_t column);

// "prog: <message>", the usage line(s) and "Try 'prog --help' for more." on
// `err`; returns the exit status for a usage error, 2.
int RefuseUsage(std::FILE* err, std::string_view program, std::string_view usage, const UsageError& error);

// "prog (Veltrano) 4.0.0" (the project's version) and a line end.
void PrintVersion(std::FILE* out, std::string_view program);

}  // namespace veltrano
