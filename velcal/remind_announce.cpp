// The three announcers. Programs are started with posix_spawn and an argument
// vector: no shell sees the texts, only the user's own COMMAND.
#include "velcal/remind_announce.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "store/slot_times.h"
#include "velcal/agenda_output.h"

// Chooses one way of telling the user about appointments and hides it behind Announcer.
// MakeAnnouncer prefers the user's command, then desktop notifications, then plain lines on `out`.
// The first two start a program through Run, which waits for it to end, so a slow command holds up
// the caller. A failed program is reported on `err` and does not stop later announcements. The
// streams are borrowed and must outlive the announcer.
extern char** environ;

namespace veltrano::velcal {
namespace {

// The environment with `extra` ("NAME=value") replacing any of those names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    bool replaced = false;
    for (const std::string& added : extra) {
      // The name is compared with its "=", so VELTRANO_TEXT does not also remove a longer name
      // that begins the same way. Each extra entry must contain "=": without one the name would be
      // empty and match every variable.
      const std::string_view name(added.data(), added.find('=') + 1);
      replaced = replaced || variable.substr(0, name.size()) == name;
    }
    if (!replaced) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), extra.begin(), extra.end());
  return variables;
}

// The pointers lead into `texts`, so the vector and its strings must stay unchanged while they are
// used. The closing null marks the end of the list for the spawned program.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs `program` (searched on PATH) with `arguments` and waits for it. The
// exit status, or a message of why it did not run or how it ended.
std::string Run(std::vector<std::string> arguments, std::vector<std::string> environment) {
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  pid_t child = 0;
  const int error = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data());
  if (error != 0) return arguments[0] + ": " + std::strerror(error);
  int status = 0;
  // A signal that arrives during the wait is no failure; giving up then would leave the child
  // uncollected.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return arguments[0] + ": waitpid: " + std::strerror(errno);
  }
  // The empty text stands for success, and both callers test for it.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  // Stopped children are not asked for in the waitpid options, so one that did not exit was ended
  // by a signal.
  return std::string("ended by signal ") + std::to_string(WTERMSIG(status));
}

std::string ExecutableOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view directories(path != nullptr ? path : "/usr/bin:/bin");
  // An empty entry in PATH means the current directory. The test for a regular file is needed
  // because access also grants X_OK on directories that may be searched.
  while (!directories.empty()) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    const std::string candidate =
        std::string(directory.empty() ? "." : directory) + "/" + std::string(name);
    struct stat status {};
    if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    directories.remove_prefix(colon == std::string_view::npos ? directories.size() : colon + 1);
  }
  return "";
}

class CommandAnnouncer : public Announcer {
 public:
  CommandAnnouncer(std::string command, std::FILE* err) : command_(std::move(command)), err_(err) {}

  void Announce(const Appointment& appointment) override {
    const std::string date = IsoDate(appointment.day);
    const std::string time = SlotClockText(appointment.slot);
    // After the command string, "velcal" becomes $0, the date $1, the time $2 and the text $3.
    // Quotes or dollar signs in an appointment thus arrive as data and are not parsed as part of
    // the command.
    const std::string failure =
        Run({"/bin/sh", "-c", command_, "velcal", date, time, appointment.text},
            EnvironmentWith({"VELTRANO_DATE=" + date, "VELTRANO_TIME=" + time,
                             "VELTRANO_TEXT=" + appointment.text}));
    if (!failure.empty()) {
      std::fprintf(err_, "velcal: --exec for %s %s: %s\n", date.c_str(), time.c_str(),
                   failure.c_str());
    }
  }
  void Note(const std::string& line) override { std::fprintf(err_, "velcal: %s\n", line.c_str()); }

 private:
  std::string command_;
  std::FILE* err_;
};

class NotifyAnnouncer : public Announcer {
 public:
  NotifyAnnouncer(std::string program, std::FILE* err) : program_(std::move(program)), err_(err) {}

  void Announce(const Appointment& appointment) override {
    Send("Veltrano " + SlotClockText(appointment.slot), appointment.text);
  }
  void Note(const std::string& line) override { Send("Veltrano", line); }

 private:
  // "--": a text that starts with a dash is no option.
  void Send(const std::string& summary, const std::string& body) {
    // The program is a path with a slash from ExecutableOnPath, so posix_spawnp does not search
    // PATH again. The empty list passes the environment on unchanged.
    const std::string failure =
        Run({program_, "--app-name=Veltrano", "--", summary, body}, EnvironmentWith({}));
    if (!failure.empty()) std::fprintf(err_, "velcal: notify-send: %s\n", failure.c_str());
  }
  std::string program_;
  std::FILE* err_;
};

class LineAnnouncer : public Announcer {
 public:
  explicit LineAnnouncer(std::FILE* out) : out_(out) {}

  void Announce(const Appointment& appointment) override {
    Say(AgendaLine(appointment.day, appointment.slot, appointment.text));
  }
  void Note(const std::string& line) override { Say(line); }

 private:
  void Say(const std::string& line) {
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);  // a pipe or the journal sees it now, not at exit
  }
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<Announcer> MakeAnnouncer(const std::optional<std::string>& command,
                                         std::FILE* out, std::FILE* err) {
  // A given command wins even where a desktop could show notifications.
  if (command) return std::make_unique<CommandAnnouncer>(*command, err);
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // notify-send reaches the desktop over the session bus, so without its address the announcements
  // become lines on `out`, as they do when the program is not found.
  if (bus != nullptr && *bus != '\0') {
    std::string notifySend = ExecutableOnPath("notify-send");
    if (!notifySend.empty()) return std::make_unique<NotifyAnnouncer>(std::move(notifySend), err);
  }
  return std::make_unique<LineAnnouncer>(out);
}

}  // namespace veltrano::velcal
