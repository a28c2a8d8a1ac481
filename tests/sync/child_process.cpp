// Starting, waiting for and ending the programs of the sync tests.
#include "tests/sync/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace veltrano::sync_test {
namespace {

// The variables a child keeps from the test's environment; the rest would let
// the machine's own configuration (a user's vdirsyncer config, PYTHONPATH) in.
constexpr const char* kKeptVariables[] = {"PATH", "LANG", "LC_ALL", "TZ", "TMPDIR"};

// Later entries win: a value in `extra` replaces the inherited one. The map also keeps each name
// from appearing twice.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> all;
  for (const char* name : kKeptVariables)
    if (const char* value = std::getenv(name)) all[name] = value;
  for (const auto& [name, value] : extra) all[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : all) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive them unchanged. The
// null at the end is what exec needs to find the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Follows the shell's convention: a program killed by SIGKILL (9) gives 137, one that exits gives
// its own code.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

// All strings and pointer lists are built before the fork, so the child has only system calls to
// make before exec. An exit of 127 means that the program could not be started, as in a shell; the
// constructor itself doesn't report that.
ChildProcess::ChildProcess(const ChildOptions& options) {
  if (options.arguments.empty()) throw std::invalid_argument("no program to run");
  std::vector<std::string> arguments = options.arguments;
  std::vector<std::string> environment = ChildEnvironment(options.environment);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  const std::string output = options.output.empty() ? "/dev/null" : options.output.string();
  const std::string directory = options.directory.string();
  const pid_t parent = ::getpid();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no death signal would come; a
    // changed parent id reveals it.
    if (::getppid() != parent) ::_exit(127);
    const int in = ::open("/dev/null", O_RDONLY);
    // Opened before the chdir, so a relative output path counts from the test's directory.
    // Appending keeps what the file already holds.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);  // also from here, so the group exists before any Signal
}

// Kills and reaps a child nobody waited for, so neither a process nor a zombie outlives the
// object.
ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    Signal(SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
  }
  // Whatever the child left in its group (a server's workers) goes too.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

// The negative id addresses the child's whole process group, so its own children get the signal
// too.
void ChildProcess::Signal(int signal) const {
  if (pid_ > 0) ::kill(-pid_, signal);
}

// Reaps the child as soon as it has ended and keeps the status: a process can be waited for only
// once, so later calls answer from `reaped_`.
bool ChildProcess::Running() {
  if (reaped_) return false;
  int raw = 0;
  if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = StatusOf(raw);
  }
  return !reaped_;
}

// Polls every 5 ms. At the deadline the whole group is killed and the result is -1, which no
// normal exit gives.
int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Signal(SIGKILL);
      int raw = 0;
      ::waitpid(pid_, &raw, 0);
      reaped_ = true;
      status_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

// Takes the options by value because it puts its own temporary file in `output`; a caller's
// setting there is ignored.
RunResult RunProgram(ChildOptions options, std::chrono::milliseconds timeout) {
  char pattern[] = "/tmp/veltrano-run-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  options.output = pattern;
  RunResult result;
  {
    // The inner block ends the child's group before the file is read, so leftover processes can't
    // go on writing to it.
    ChildProcess child(options);
    result.status = child.Wait(timeout);
  }
  result.output = ReadWholeFile(pattern);
  ::unlink(pattern);
  return result;
}

// A file that can't be opened reads as "", just like an empty one.
std::string ReadWholeFile(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::filesystem::path& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  // The flush comes before the check because a short text may still sit in the buffer; an error
  // met only on closing in the destructor would go unnoticed. A failed open is caught here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + name.string());
}

}  // namespace veltrano::sync_test
