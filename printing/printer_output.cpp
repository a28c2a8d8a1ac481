// Output to the printer destination. A path is opened non-blocking and a
// command's input is a non-blocking pipe, so a device that does not answer (a
// printer that is off, a full pipe, a command that reads nothing) makes the
// writes wait in poll() with a deadline instead of hanging the program.
#include "printing/printer_output.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "printer/printer_destination.h"
#include "paper/paper_module_loader.h"
#include "paper/paper_size.h"
#include "printing/job_formats.h"
#include "printing/kept_files.h"
#include "store/file_location.h"
#include "store/file_ops.h"
#include "store/io_error.h"

extern char** environ;

namespace veltrano {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds writeTimeout{5000};
std::vector<std::string> faults;
constexpr std::size_t kFaultsKept = 10;

// `complaint`: what the command said, for the fault screen to show.
[[noreturn]] void ThrowDeviceFault(const std::string& destination, const std::string& what,
                                   const std::string& complaint = "") {
  const std::string cause = destination + ": " + what;
  if (faults.size() < kFaultsKept && std::find(faults.begin(), faults.end(), cause) == faults.end()) {
    faults.push_back(cause);
  }
  throw IoError(kErrorDeviceFault, cause, complaint);
}

[[noreturn]] void ThrowErrnoFault(const std::string& destination, const char* step, int err) {
  ThrowDeviceFault(destination, std::string(step) + ": " + std::strerror(err));
}

void RefuseKeptFile(const std::string& destination, const std::optional<std::string>& kept) {
  if (kept) ThrowDeviceFault(destination, "is " + *kept + " of the data directory: refused as a printer");
}

constexpr int kPathFlags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;

// `name` in `directory` (or the path itself, when absolute), named
// `destination` in messages; the errno when it cannot be opened.
OpenAttempt OpenAt(const Directory& directory, const std::string& name, const std::string& destination) {
  OpenAttempt opened = TryOpenOrCreateAt(directory, name, kPathFlags, 0666);
  if (opened.file) opened.file = FileHandle(opened.file->Release(), destination);
  return opened;
}

// A link at the destination is followed only under the data directory's
// owner rule, each link read once: in a shared directory (a relative name
// lies in the data directory) another user's link would send the report,
// whose lines that user may have written, into any file this user can write.
FileHandle OpenThroughLink(const std::string& destination) {
  try {
    const std::size_t slash = destination.rfind('/');
    const Directory directory = Directory::Open(
        slash == std::string::npos ? "." : slash == 0 ? "/" : destination.substr(0, slash));
    const FileLocation where =
        FileLocation::Resolve(directory, slash == std::string::npos ? destination : destination.substr(slash + 1));
    OpenAttempt opened = OpenAt(where.directory(), where.name(), destination);
    if (!opened.file) ThrowErrnoFault(destination, "open", opened.error);
    return std::move(*opened.file);
  } catch (const IoError& error) {
    if (error.number() == kErrorDeviceFault) throw;
    ThrowDeviceFault(destination, error.what());
  }
}

FileHandle OpenPath(const std::string& destination) {
  // A relative name lies in the working directory (an absolute one ignores it).
  const Directory::Attempt working = Directory::TryOpen(".");
  if (!working.directory) ThrowErrnoFault(destination, "open", working.error);
  OpenAttempt opened = OpenAt(*working.directory, destination, destination);
  if (opened.file) return std::move(*opened.file);
  if (opened.error == ELOOP) return OpenThroughLink(destination);
  ThrowErrnoFault(destination, "open", opened.error);
}

// Unknown when it cannot be said: the job then starts again from its first byte.
DestinationIdentity IdentityOf(const FileHandle& file) {
  DestinationIdentity identity;
  const std::optional<struct stat> status = QuietStat(file);
  if (!status) return identity;
  identity.known = true;
  identity.device = status->st_dev;
  identity.inode = status->st_ino;
  identity.regularFile = S_ISREG(status->st_mode);
  identity.size = status->st_size;
  return identity;
}

// Whether what the device took before a fault is still there to go on from:
// the same file as before, and (for a regular file) not cut shorter.
bool CanResume(const DestinationIdentity& before, const DestinationIdentity& now) {
  if (!before.known || !now.known) return false;
  if (before.device != now.device || before.inode != now.inode) return false;
  return !before.regularFile || now.size >= before.size;
}

// Waits for `entry` (and reads what a command says meanwhile, so that its
// stderr never fills and stops it): true once `entry` is ready, false when
// the deadline passes first.
bool WaitFor(pollfd entry, CommandComplaint* complaint, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entries[2] = {entry, {complaint != nullptr ? complaint->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(entries, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    if (entries[1].revents != 0) {
      complaint->Drain();
      // Its end: nothing more to read, so stop asking.
      if ((entries[1].revents & (POLLHUP | POLLERR)) != 0 && (entries[1].revents & POLLIN) == 0) complaint = nullptr;
    }
    if (ready > 0 && entries[0].revents != 0) return true;  // ready, or an error the next call reports
  }
}

bool WaitWritable(int fd, CommandComplaint* complaint, Clock::time_point deadline) {
  return WaitFor(pollfd{fd, POLLOUT, 0}, complaint, deadline);
}

// While it lives, a write to a pipe nobody reads fails with EPIPE and raises
// no SIGPIPE: the signal is blocked, and one that the writes raised is taken
// off again before it is unblocked (one pending from elsewhere stays).
class QuietBrokenPipe {
 public:
  QuietBrokenPipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
  }
  ~QuietBrokenPipe() {
    if (!wasPending_) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec now{0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  QuietBrokenPipe(const QuietBrokenPipe&) = delete;
  QuietBrokenPipe& operator=(const QuietBrokenPipe&) = delete;

 private:
  sigset_t saved_{};
  bool wasPending_ = false;
};

// How far a write got: the bytes of the text the device took, counted as it
// took them, so a fault leaves `taken` at the first byte not taken; the
// fault's errno, or 0.
struct Written {
  std::size_t taken = 0;
  int error = 0;
};

// Writes text[from..].
Written WriteFrom(const FileHandle& file, std::string_view text, std::size_t from,
                  CommandComplaint* complaint = nullptr) {
  const QuietBrokenPipe quiet;
  const auto deadline = Clock::now() + writeTimeout;
  Written written{from, 0};
  while (written.taken < text.size()) {
    const WriteAttempt wrote = TryWriteNext(file, text.data() + written.taken, text.size() - written.taken);
    if (wrote.written > 0) {
      written.taken += wrote.written;
      continue;
    }
    if (wrote.error != 0 && wrote.error != EAGAIN && wrote.error != EWOULDBLOCK) return {written.taken, wrote.error};
    if (wrote.error == 0) return {written.taken, EIO};
    if (!WaitWritable(file.fd(), complaint, deadline)) return {written.taken, ETIMEDOUT};
  }
  return written;
}

// The child's exit, waited for until `deadline`: its status, or empty.
std::optional<int> WaitForExit(pid_t child, CommandComplaint& complaint, Clock::time_point deadline) {
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) {
      if (process >= 0) ::close(process);
      return done == child ? std::optional<int>(status) : std::optional<int>(-1);
    }
    if (Clock::now() >= deadline) break;
    // A kernel without pidfds: look again shortly.
    const auto soon = std::min(deadline, Clock::now() + std::chrono::milliseconds(10));
    if (process >= 0) {
      WaitFor(pollfd{process, POLLIN, 0}, &complaint, deadline);
    } else {
      WaitFor(pollfd{-1, 0, 0}, &complaint, soon);
    }
  }
  if (process >= 0) ::close(process);
  return std::nullopt;
}

std::string StatusText(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("was killed by signal ") + ::strsignal(WTERMSIG(status));
  return "ended abnormally";
}

}  // namespace

PrinterOutput::PrinterOutput(std::string destination, std::string dataDirectory, PrintFormat format)
    : destination_(std::move(destination)), dataDirectory_(std::move(dataDirectory)), format_(format) {}

PrinterOutput::~PrinterOutput() { StopCommand(); }

bool PrinterOutput::IsCommand() const { return IsPrinterCommand(destination_); }

void PrinterOutput::Add(std::string_view text) {
  switch (format_) {
    case PrintFormat::Raw:
      job_ += text;
      break;
    case PrintFormat::Text:
      job_ += JobAsText(text);
      break;
    case PrintFormat::Pdf:
      pages_ += text;
      break;
  }
}

void PrinterOutput::Flush() {
  if (format_ != PrintFormat::Pdf) Send();
}

void PrinterOutput::Send() {
  if (IsCommand()) {
    FlushToCommand();
  } else {
    FlushToPath();
  }
}

void PrinterOutput::Finish() {
  if (!pages_.empty()) {
    try {
      job_ += JobAsPdf(pages_, SystemPaperSize());
    } catch (const PaperModuleError& error) {
      // The screen's row is short: the part's name and what was wrong.
      ThrowDeviceFault(destination_, std::string("no PDF drawn: ") + error.what(),
                       std::string(kPaperModuleName) + ": " + error.reason());
    }
    pages_.clear();
  }
  if (IsCommand() && job_.empty() && child_ < 0) return;  // no job, so no command (lp refuses an empty one)
  Send();
  if (!IsCommand()) return;
  input_ = FileHandle();  // the end of its input
  const std::optional<int> status = WaitForExit(child_, complaint_, Clock::now() + writeTimeout);
  if (!status) CommandFault("did not end");
  child_ = -1;
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) CommandFault(StatusText(*status));
  complaint_.Close();
  job_.clear();
  taken_ = 0;
}

void PrinterOutput::Abandon() {
  StopCommand();
  complaint_.Close();
  pages_.clear();
  job_.clear();
  taken_ = 0;
  identity_ = {};
}

// One opening per flush: nothing is held open between a report's faults, or
// between the tape's lines.
void PrinterOutput::FlushToPath() {
  if (taken_ == job_.size()) {
    job_.clear();
    taken_ = 0;
    return;
  }
  RefuseKeptFile(destination_, KeptFileAtPath(destination_, dataDirectory_));
  FileHandle file = OpenPath(destination_);
  RefuseKeptFile(destination_, KeptFileOpenAs(file, dataDirectory_));
  if (taken_ > 0 && !CanResume(identity_, IdentityOf(file))) taken_ = 0;
  const Written written = WriteFrom(file, job_, taken_);
  taken_ = written.taken;
  identity_ = IdentityOf(file);
  if (written.error != 0) ThrowErrnoFault(destination_, "write", written.error);
  if (const int err = TryClose(file)) ThrowErrnoFault(destination_, "close", err);
  job_.clear();
  taken_ = 0;
  identity_ = {};
}

void PrinterOutput::FlushToCommand() {
  if (child_ < 0) {
    taken_ = 0;  // a new command is a new job: all of it again
    StartCommand();
  }
  const Written written = WriteFrom(input_, job_, taken_, &complaint_);
  taken_ = written.taken;
  if (written.error == EPIPE) CommandFault(WhyInputClosed());
  if (written.error != 0) CommandFault(std::string("its input: ") + std::strerror(written.error));
}

// The command stopped reading: how it ended says why, once it has.
std::string PrinterOutput::WhyInputClosed() {
  const std::optional<int> status = WaitForExit(child_, complaint_, Clock::now() + writeTimeout);
  if (!status) return "stopped reading its input";
  child_ = -1;
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return "exited before reading all its input";
  return StatusText(*status);
}

void PrinterOutput::StartCommand() {
  const std::string command = destination_.substr(1);
  if (command.find_first_not_of(" \t") == std::string::npos) ThrowDeviceFault(destination_, "no command after |");
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) ThrowErrnoFault(destination_, "pipe", errno);
  FileHandle reading(input[0], destination_);
  FileHandle writing(input[1], destination_);
  FileHandle errors(complaint_.Open(), destination_);
  if (errors.fd() < 0) ThrowErrnoFault(destination_, "pipe", errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, reading.fd(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.fd(), STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The command starts as a fresh one would: the signals this program ignores
  // or blocks are its own business.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // A session of its own, without the terminal (a spooler that asks for a
  // password finds no terminal to ask on, and cannot draw over the screen),
  // and so a process group of its own: giving up on it stops all it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
  pid_t child = -1;
  const int failed = ::posix_spawn(&child, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    complaint_.Close();
    ThrowErrnoFault(destination_, "start", failed);
  }
  child_ = child;
  ::fcntl(writing.fd(), F_SETFL, O_NONBLOCK);
  input_ = std::move(writing);
}

// Ends a command that is no longer wanted: it and whatever it started (its
// own process group) are killed before its input ends, so that nothing sees
// the end of the input and prints the job in part; always reaped.
void PrinterOutput::StopCommand() {
  if (child_ > 0) {
    ::kill(-child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  child_ = -1;
  input_ = FileHandle();
}

// Gone, failed or stuck: its job is lost, and a retry starts a new one.
void PrinterOutput::CommandFault(const std::string& what) {
  std::string reason = "the command " + what;
  StopCommand();
  complaint_.Drain();
  const std::string said = complaint_.FirstLine();
  if (!said.empty()) reason += " (" + said + ")";
  complaint_.Close();
  taken_ = 0;
  ThrowDeviceFault(destination_, reason, said);
}

void AppendToPrinter(const std::string& destination, std::string_view text) {
  PrinterOutput output(destination);
  output.Add(text);
  output.Finish();
}

std::vector<std::string> PrinterFaultsThisRun() { return faults; }

std::chrono::milliseconds PrinterWriteTimeout() { return writeTimeout; }
void SetPrinterWriteTimeout(std::chrono::milliseconds timeout) { writeTimeout = timeout; }

}  // namespace veltrano
