// The command table and the program around it. Errors end here: a usage
// error with the usage, anything else as "velcal: <file>: <cause>", and the
// exit status 2.
#include "velcal/commands.h"


#include <algorithm>
#include <cerrno>

#include "options/data_directory_rule.h"
#include "store/io_error.h"
#include "text/quoted_input.h"
#include "velcal/add_command.h"
#include "velcal/agenda_commands.h"
#include "velcal/book_check.h"
#include "velcal/calendar_commands.h"
#include "velcal/calendar_views.h"
#include "velcal/deleted_commands.h"
#include "velcal/remind_command.h"

namespace veltrano::velcal {
namespace {

constexpr std::string_view kProgram = "velcal";

// One table for all commands, because the options are parsed before the command is known. Which
// command takes which option is said in Table(), by long name, and RefuseForeignOptions compares
// the two; a name must be spelled alike in both.
constexpr OptionSpec kOptions[] = {
    kDataOption,
    {"from", 0, "DATE", "the first day (default: today; export: every day)"},
    {"to", 0, "DATE", "the last day"},
    {"days", 0, "N", "N days from the first"},
    {"week", 0, "", "the week, Monday to Sunday, that holds the first day"},
    {"month", 0, "", "the month that holds the first day"},
    {"json", 0, "", "print a listing as a JSON array"},
    {"format", 0, "TEMPLATE", "one line per appointment: {date} {time} {text} {weekday} {until}"},
    {"within", 0, "MINUTES", "next: every slot of the next MINUTES (from the next minute on)"},
    {"before", 0, "MINUTES", "remind: this many minutes before the start (default 10)"},
    {"exec", 0, "COMMAND", "remind: run COMMAND with sh -c; date, time, text as $1 $2 $3"},
    {"ics", 0, "FILE", "export into one iCalendar file (- for standard output)"},
    {"vdir", 0, "DIR", "export into, or sync with, a vdir: one <uid>.ics per event"},
    {"dry-run", 'n', "", "import: print what would be written, write nothing"},
    {"force", 0, "", "import, restore, add: write days that another copy is editing too"},
    {"at-next-free", 0, "", "add: into the first blank line from TIME on"},
    {"pdf", 0, "FILE", "print: write the planner's PDF into FILE (- for standard output)"},
    kShortHelpOption,
    kShortVersionOption,
};

// Built once, at the first call, and kept until the program ends, so the pointers Find returns
// into it stay valid. The order of the entries is the order in the usage and the help.
const std::vector<Command>& Table() {
  static const std::vector<Command> table = {
      {"agenda", "agenda [--from DATE] [--to DATE | --days N | --week | --month]\n                     [--json | --format TEMPLATE]",
       "the appointments of a range of days (default: today)",
       {"from", "to", "days", "week", "month", "json", "format"}, RunAgenda},
      {"next", "next [--within MINUTES] [--json | --format TEMPLATE]",
       "the first appointment from now on, or all of the next MINUTES",
       {"within", "json", "format"}, RunNext},
      {"remind", "remind [--before MINUTES] [--exec COMMAND]",
       "announce each appointment once, until stopped", {"before", "exec"}, RunRemind},
      {"search", "search TEXT [--json | --format TEMPLATE]", "every appointment that holds TEXT",
       {"json", "format"}, RunSearch},
      {"export", "export [--from DATE] [--to DATE] (--ics FILE | --vdir DIR)",
       "the appointments as iCalendar", {"from", "to", "days", "week", "month", "ics", "vdir"}, CalendarExport},
      {"import", "import FILE|- [--from DATE] [--to DATE] [--dry-run] [--force]",
       "the events of an iCalendar file into their slots",
       {"from", "to", "days", "dry-run", "force"}, CalendarImport},
      {"deleted", "deleted [--json]", "the day records deleted on the deletion screen, newest first",
       {"json"}, RunDeleted},
      {"restore", "restore DATE [--force]", "the most recently deleted record of DATE back",
       {"force"}, RunRestore},
      {"sync", "sync --vdir DIR", "two-way sync with a vdir that vdirsyncer pairs with a server",
       {"vdir"}, CalendarSync},
      {"week", "week [DATE] [--json | --format TEMPLATE]",
       "the week of DATE (default: today) side by side, Monday first", {"json", "format"}, RunWeek},
      {"month", "month [DATE] [--json]", "the month of DATE as a calendar, with a count per day",
       {"json"}, RunMonth},
      {"add", "add DATE TIME TEXT... [--at-next-free] [--force]",
       "one appointment into the line of TIME (HH:MM or 9:30am)", {"at-next-free", "force"}, RunAdd},
      {"print", "print (--week | --month) [DATE] [--pdf FILE]",
       "a planner of the week or month of DATE, a PDF for the printer", {"week", "month", "pdf"}, CalendarPrint},
  };
  return table;
}

std::string Usage() {
  std::string usage;
  for (const Command& command : Table()) {
    // Both prefixes are 14 characters wide, so the commands stand in one column below the first.
    // The empty string marks the first line.
    usage += (usage.empty() ? "Usage: velcal " : "       velcal ") + std::string(command.usage) + "\n";
  }
  return usage;
}

void PrintHelp(std::FILE* out) {
  std::string help = Usage();
  help += "\nThe appointment book from the command line, on the data directory: --data DIR,\n"
          "else $VELTRANO_DATA, else the current directory.\n";
  for (const Command& command : Table()) {
    // Fills the name up to ten columns, with two spaces at least: "agenda" gets 4 and "add" gets
    // 7. Summaries line up for names of up to eight letters.
    help += "  " + std::string(command.name) +
            std::string(std::max<std::size_t>(2, 10 - command.name.size()), ' ') +
            std::string(command.summary) + "\n";
  }
  help += "\nDATE: YYYY-MM-DD, MM-DD-YYYY, today, tomorrow, yesterday, a weekday (monday\n"
          "or mon: today when it is a Monday, else the next one), +N or -N days, +Nw\n"
          "weeks, +Nm months (from the 31st: the last day of a shorter month), +Ny years.\n"
          "\nOptions:\n";
  help += OptionTable(kOptions);
  help += "\nExit status: 0 done or listed something, 1 nothing to list or something\n"
          "skipped, 2 an error.\n";
  std::fputs(help.c_str(), out);
}

// Matches the whole name exactly, case included; there are no abbreviations. Null means no such
// command, which RunVelcal reports as a usage error.
const Command* Find(std::string_view name) {
  for (const Command& command : Table()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Parsing accepts every option in kOptions, whatever the command, so a misplaced one is caught
// here: "month --format X" parses, but month lists only json and the option is refused. --data
// passes for every command, while --help and --version have already ended the run before this is
// called.
void RefuseForeignOptions(const Command& command, const ParsedOptions& options) {
  for (const GivenOption& given : options.given) {
    if (given.name == "data") continue;
    if (std::find(command.options.begin(), command.options.end(), given.name) ==
        command.options.end()) {
      throw UsageError("--" + given.name + " is not an option of " + std::string(command.name));
    }
  }
}

// A message may name a file or path as it was given: nothing in it steers the terminal.
int Fail(std::FILE* err, const std::string& message) {
  // Printing kProgram.data() with %s works because the view covers a whole string literal, which
  // ends in a zero byte; a view cut out of a longer text would not do.
  std::fprintf(err, "%s: %s\n", kProgram.data(), Visible(message).c_str());
  return kExitError;
}

}  // namespace

// Goes from the cheap checks to the costly ones: options, help and version, the command's name,
// its options, and only then the data directory and the command itself. What these steps throw as
// a standard exception becomes a message on `err` and an exit status here, so commands throw
// instead of printing and exiting.
int RunVelcal(const std::vector<std::string>& arguments, const LocalNow& now, std::FILE* out,
              std::FILE* err) {
  try {
    // Parsing stands inside the try so that a bad option is answered with the usage. The command's
    // operands and the data directory are still empty here and are filled in below, before the
    // command runs.
    Invocation invocation{ParseOptions(kOptions, arguments), {}, now, out, err, nullptr, arguments};
    // Answered before a command or a data directory is asked for, so that help and version work
    // without either.
    if (invocation.options.Has("help")) {
      PrintHelp(out);
      return kExitDone;
    }
    if (invocation.options.Has("version")) {
      PrintVersion(out, kProgram);
      return kExitDone;
    }
    // Still holds the command's name in front; what the command gets is the separate
    // invocation.operands.
    std::vector<std::string>& operands = invocation.options.operands;
    if (operands.empty()) throw UsageError("which command? (velcal --help lists them)");
    const Command* command = Find(operands.front());
    if (command == nullptr) throw UsageError(Quoted(operands.front()) + " is not a command");
    // Comes before the data directory is opened, so a command line with a wrong option is refused
    // without touching the book.
    RefuseForeignOptions(*command, invocation.options);
    // Takes off the command's name: "week tomorrow" leaves the one operand "tomorrow", which is
    // why commands can count their operands directly.
    invocation.operands.assign(operands.begin() + 1, operands.end());
    // Opened once; a FILE or DIR on the command line still means one from here.
    DataDirectory data(ChosenDataDirectory(invocation.options.Value("data")));
    // Points at a local object that lives only until this block is left. A command may use it
    // while it runs but must not keep it.
    invocation.data = &data;
    RequireBook(command->name, data);
    // The status is held back until the output has been flushed, since a failed write has to win
    // over the command's own success.
    const int status = command->run(invocation);
    // A listing that did not reach its reader (a full disk, a closed pipe) is no success.
    if (std::fflush(out) != 0 || std::ferror(out)) ThrowErrno(errno ? errno : EIO, "standard output: write");
    return status;
  } catch (const UsageError& error) {
    // Handlers are tried in order, so the two specific kinds must stand before std::exception.
    return RefuseUsage(err, kProgram, Usage(), error);
  } catch (const CommandError& error) {
    // Fail's own return value is dropped on purpose: a CommandError carries its status. A restore
    // of a day with no deleted record, for one, prints its message but exits with kExitNothing,
    // not kExitError.
    Fail(err, error.what());
    return error.status;
  } catch (const std::exception& error) {  // IoError and CommandError name file and cause
    return Fail(err, error.what());
  }
}

}  // namespace veltrano::velcal
