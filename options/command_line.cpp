// GNU-style option parsing. Invariant: every argument ends up either in
// `given` (with its value) or in `operands`, or the parse fails with a
// UsageError naming it: nothing is dropped.
#include "options/command_line.h"

#include <algorithm>
#include <cctype>

#include "options/program_version.h"

namespace veltrano {
namespace {

// An empty valueName is what marks a flag; parsing and the help table both rely on this one test.
bool TakesValue(const OptionSpec& option) { return !option.valueName.empty(); }

// Matches the whole name only, so an abbreviation is unknown. The pointer leads into the caller's
// table and is valid only as long as that table is.
const OptionSpec* FindLong(std::span<const OptionSpec> options, std::string_view name) {
  const auto found = std::find_if(options.begin(), options.end(),
                                  [&](const OptionSpec& option) { return option.name == name; });
  return found == options.end() ? nullptr : &*found;
}

// Options without a short form hold 0 here. Arguments built from argv contain no zero character,
// so such options are never found by this search.
const OptionSpec* FindShort(std::span<const OptionSpec> options, char name) {
  const auto found = std::find_if(options.begin(), options.end(),
                                  [&](const OptionSpec& option) { return option.shortName == name; });
  return found == options.end() ? nullptr : &*found;
}

// Being noreturn, it lets callers dereference an option right after their null check without a
// return of their own.
[[noreturn]] void Refuse(std::string message) { throw UsageError(std::move(message)); }

std::string Quoted(std::string_view text) { return std::string("'").append(text).append("'"); }

std::string NeedsValue(const OptionSpec& option) {
  return "option '--" + std::string(option.name) + "' needs a value: --" + std::string(option.name) +
         "=" + std::string(option.valueName);
}

// Walks the arguments once; `next_` is the index of the argument not yet read.
class Parser {
 public:
  // The parser keeps a view of the options and a reference to the arguments, copying neither, so
  // both must outlive it.
  Parser(std::span<const OptionSpec> options, const std::vector<std::string>& arguments,
         DashWords dashWords)
      : options_(options), arguments_(arguments), dashWords_(dashWords) {}

  ParsedOptions Run() {
    while (next_ < arguments_.size()) {
      // The index moves on before the argument is handled, so ValueFor finds the following
      // argument at next_ and can consume it.
      const std::string& argument = arguments_[next_++];
      // This test must precede the prefix test, or a bare "--" would be looked up as a long option
      // with an empty name.
      if (argument == "--") {
        TakeRestAsOperands();
      } else if (argument.starts_with("--")) {
        TakeLong(std::string_view(argument).substr(2));
      } else if (IsShortWord(argument)) {
        TakeShort(argument);
      } else {
        parsed_.operands.push_back(argument);
      }
    }
    // The result is moved out of the member, so one Parser serves one Run.
    return std::move(parsed_);
  }

 private:
  bool IsShortWord(const std::string& argument) const {
    if (argument.size() < 2 || argument[0] != '-') return false;
    // No short name is a digit: "-1w" or "-2" is a word (a day back).
    if (dashWords_ == DashWords::AreOptions) return !std::isdigit(static_cast<unsigned char>(argument[1]));
    // In this mode only an exact two-character word with a known letter is an option. If d is such
    // a letter, "-d" is taken but "-dDIR" stays an operand.
    return argument.size() == 2 && FindShort(options_, argument[1]) != nullptr;
  }

  void TakeRestAsOperands() {
    while (next_ < arguments_.size()) parsed_.operands.push_back(arguments_[next_++]);
  }

  // The value from "=VALUE" or, failing that, the next argument.
  std::string ValueFor(const OptionSpec& option, std::optional<std::string_view> attached) {
    std::string value;
    if (attached) {
      value = std::string(*attached);
    } else if (next_ < arguments_.size()) {
      // The next argument is taken whatever it looks like, even with a leading dash, and stepping
      // past it keeps Run from reading it again.
      value = arguments_[next_++];
    }
    // An attached but empty value, as in "--data=", is refused here and does not fall back to the
    // next argument.
    if (value.empty()) Refuse(NeedsValue(option));
    return value;
  }

  void TakeLong(std::string_view word) {
    // Only the first '=' separates, so "--printer=|lp -o a=b" keeps "a=b" within the value.
    // Without one, substr takes the whole word as the name.
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const OptionSpec* option = FindLong(options_, name);
    if (option == nullptr) Refuse("unknown option " + Quoted("--" + std::string(name)));
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = word.substr(equals + 1);
    if (!TakesValue(*option)) {
      if (attached) Refuse("option " + Quoted("--" + std::string(name)) + " takes no value");
      // The long name is recorded even when the short form was typed, so Has and Value need only
      // one spelling.
      parsed_.given.push_back({std::string(option->name), ""});
      return;
    }
    parsed_.given.push_back({std::string(option->name), ValueFor(*option, attached)});
  }

  // "-abc" is -a -b -c while they are flags; the first that takes a value
  // takes the rest of the word, or the next argument.
  void TakeShort(const std::string& word) {
    for (std::size_t at = 1; at < word.size(); ++at) {
      const OptionSpec* option = FindShort(options_, word[at]);
      if (option == nullptr) Refuse("unknown option " + Quoted(std::string("-") + word[at]));
      if (!TakesValue(*option)) {
        parsed_.given.push_back({std::string(option->name), ""});
        continue;
      }
      std::optional<std::string_view> attached;
      // When the letter ends the word, attached must stay unset, not become an empty string;
      // otherwise ValueFor would refuse instead of trying the next argument.
      if (at + 1 < word.size()) attached = std::string_view(word).substr(at + 1);
      parsed_.given.push_back({std::string(option->name), ValueFor(*option, attached)});
      return;
    }
  }

  std::span<const OptionSpec> options_;
  const std::vector<std::string>& arguments_;
  DashWords dashWords_;
  std::size_t next_ = 0;
  ParsedOptions parsed_;
};

std::string TableLeft(const OptionSpec& option) {
  std::string left = "  ";
  // The four blanks are as wide as "-x, ", which keeps the long names aligned.
  left += option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
  left += "--" + std::string(option.name);
  if (TakesValue(option)) left.append("=").append(option.valueName);
  return left;
}

}  // namespace

bool ParsedOptions::Has(std::string_view name) const {
  return std::any_of(given.begin(), given.end(), [&](const GivenOption& option) { return option.name == name; });
}

std::optional<std::string> ParsedOptions::Value(std::string_view name) const {
  // Searching from the back makes the last occurrence win: "--data=a --data=b" yields b. A flag
  // that was given yields an empty string, and nullopt means it was absent.
  for (auto option = given.rbegin(); option != given.rend(); ++option) {
    if (option->name == name) return option->value;
  }
  return std::nullopt;
}

ParsedOptions ParseOptions(std::span<const OptionSpec> options, const std::vector<std::string>& arguments,
                           DashWords dashWords) {
  return Parser(options, arguments, dashWords).Run();
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
  // The guard also covers an argc of 0, where argv + 1 would lie past the end of the range.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

std::string HelpRow(std::string left, std::string_view help, std::size_t column) {
  constexpr std::size_t kWidest = 79;
  // Taking the larger size means a long left part is never cut and still gets one blank before its
  // help.
  left.resize(std::max(column, left.size() + 1), ' ');
  std::string row = std::move(left);
  std::size_t lineStart = 0;
  bool first = true;
  while (!help.empty()) {
    const std::size_t space = help.find(' ');
    const std::string_view word = help.substr(0, space);
    // The 1 is the blank before the word. With 34 characters on the line, a word of 44 makes 79
    // and stays; one of 45 wraps.
    const bool fits = row.size() - lineStart + 1 + word.size() <= kWidest;
    // The first word never wraps, so the left part does not stand alone. A word too wide for a
    // line is put on it whole, not split.
    if (!first && !fits) {
      row += '\n';
      lineStart = row.size();
      row.append(column, ' ');
    } else if (!first) {
      row += ' ';
    }
    row += word;
    first = false;
    help = space == std::string_view::npos ? std::string_view() : help.substr(space + 1);
  }
  return row + '\n';
}

std::size_t OptionTableColumn(std::span<const OptionSpec> options) {
  std::size_t width = 0;
  for (const OptionSpec& option : options) width = std::max(width, TableLeft(option).size());
  // The 2 leaves a gap of two blanks after the widest left part.
  return width + 2;
}

std::string OptionTable(std::span<const OptionSpec> options) {
  const std::size_t column = OptionTableColumn(options);
  std::string table;
  for (const OptionSpec& option : options) table += HelpRow(TableLeft(option), option.help, column);
  return table;
}

int RefuseUsage(std::FILE* err, std::string_view program, std::string_view usage, const UsageError& error) {
  const std::string name(program);
  std::fprintf(err, "%s: %s\n", name.c_str(), error.what());
  // A string_view need not end in a zero, so the length is passed explicitly. The newline is added
  // only where the usage text lacks one.
  std::fprintf(err, "%.*s", static_cast<int>(usage.size()), usage.data());
  if (!usage.empty() && usage.back() != '\n') std::fputc('\n', err);
  std::fprintf(err, "Try '%s --help' for more.\n", name.c_str());
  // 2 is the customary exit status for wrong usage.
  return 2;
}

void PrintVersion(std::FILE* out, std::string_view program) {
  std::fprintf(out, "%.*s (Veltrano) %s\n", static_cast<int>(program.size()), program.data(), kProgramVersion);
}

}  // namespace veltrano
