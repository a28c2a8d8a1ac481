// One open of each directory and of the program, each checked through its
// descriptor, and the program run from that descriptor (fexecve): a name
// swapped between the check and the exec changes nothing.
#include "velcal/calendar_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "options/own_files.h"

// POSIX leaves this declaration to the program. It is passed on below so that the calendar program
// sees the same environment.
extern char** environ;

namespace veltrano::velcal {

// Set by the build and joined to the directory velcal is in, so it is read as relative to that
// one.
const char* const kCalendarProgramDirectory = VELCAL_CALENDAR_DIRECTORY;

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// Tidies the path as text only, without looking at the disk: "/usr/bin" and "../libexec" give
// "/usr/libexec".
std::string Joined(const std::string& directory, const std::string& name) {
  return std::filesystem::path(directory + "/" + name).lexically_normal().string();
}

// Why what `info` describes may not be run from, or "" when it may: another
// user could put a program of theirs there.
std::string Distrusted(const struct stat& info) {
  switch (DistrustOf(info)) {
    case Distrust::None: return "";
    case Distrust::OtherOwner: return "owned by another user";
    case Distrust::WritableByEveryUser: return "writable by every user";
    case Distrust::WritableByItsGroup: return "writable by its group";
  }
  return "";
}

struct stat StatOf(const FileHandle& file) {
  struct stat info{};
  if (::fstat(file.fd(), &info) != 0) {
    // Saved first, since building the message may itself change errno.
    const int error = errno;
    throw CommandError(file.name() + ": " + ErrorText(error));
  }
  return info;
}

// The program in `directory`, checked; nothing when there is none there.
std::optional<CalendarProgram> ProgramIn(const std::string& directory) {
  const std::string path = Joined(directory, kCalendarProgram);
  // O_PATH is enough for fstat and openat and needs no read permission on the directory.
  const int directoryFd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd < 0) {
    const int error = errno;
    // Only a missing place lets the search go on to the next one; any other error stops it with
    // its reason.
    if (error == ENOENT || error == ENOTDIR) return std::nullopt;
    throw CommandError(Joined(directory, ".") + ": " + ErrorText(error));
  }
  const FileHandle held(directoryFd, Joined(directory, "."));
  // With O_PATH, O_NOFOLLOW does not fail on a symbolic link but opens the link itself, which the
  // regular-file check below then refuses.
  const int programFd = ::openat(directoryFd, kCalendarProgram, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (programFd < 0) {
    const int error = errno;
    if (error == ENOENT) return std::nullopt;
    throw CommandError(path + ": " + ErrorText(error));
  }
  CalendarProgram program{FileHandle(programFd, path), path};
  // The directory is judged only once a program was found in it, so a distrusted directory without
  // one counts as empty and does not stop the search.
  if (const std::string why = Distrusted(StatOf(held)); !why.empty()) {
    throw CommandError(path + ": not run: its directory is " + why);
  }
  const struct stat info = StatOf(program.file);
  if (!S_ISREG(info.st_mode)) throw CommandError(path + ": not run: not a regular file");
  if (const std::string why = Distrusted(info); !why.empty()) {
    throw CommandError(path + ": not run: " + why);
  }
  return program;
}

std::string OwnPath() {
  const OwnProgram own = OwnProgramPath();
  if (own.path.empty()) {
    throw CommandError(std::string("/proc/self/exe: ") + ErrorText(own.error) + " (where velcal is tells where " +
                       kCalendarProgram + " is)");
  }
  return own.path;
}

}  // namespace

// The build's directory comes first, then velcal's own. A program found but refused in the first
// throws, so the second is not tried in its stead.
CalendarProgram FindCalendarProgram(const std::string& velcalPath) {
  const std::string own = std::filesystem::path(velcalPath).parent_path().string();
  const std::string places[] = {Joined(own, kCalendarProgramDirectory), own};
  for (const std::string& place : places) {
    if (std::optional<CalendarProgram> program = ProgramIn(place)) return std::move(*program);
  }
  throw CommandError(std::string(kCalendarProgram) +
                     ", which runs import, export, sync and print, is missing: neither " +
                     Joined(places[0], kCalendarProgram) + " nor " + Joined(places[1], kCalendarProgram) +
                     " exists");
}

// Does not return: either the calendar program replaces this process or a CommandError is thrown.
void HandOverToCalendarProgram(const Invocation& invocation) {
  CalendarProgram program = FindCalendarProgram(OwnPath());
  // The array only points into `program` and `invocation`, which must both live until the exec.
  std::vector<char*> argv{program.path.data()};
  for (const std::string& argument : invocation.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The exec discards whatever stdio still holds in its buffers, so all output streams are flushed
  // first.
  std::fflush(nullptr);
  ::fexecve(program.file.fd(), argv.data(), environ);
  // Reached only when the exec failed, as a successful one never comes back.
  const int error = errno;
  throw CommandError(program.path + ": cannot run it: " + ErrorText(error));
}

}  // namespace veltrano::velcal
