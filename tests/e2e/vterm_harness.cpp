// The end-to-end harness: a child on a pseudo-terminal, its output pumped into
// libvterm, libvterm's answers (keys, clicks, replies to queries) written back.
// Invariant: the emulator sees every byte the child wrote, in order, and the
// child is reaped exactly once (by WaitForExit or by the destructor's kill);
// a pinned date leaves nothing behind that a later run could trip over.
#include "tests/e2e/vterm_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "text/utf8.h"

namespace veltrano::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Decodes UTF-8 leniently (a stray byte stands for itself): test input only.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<std::uint32_t> codes;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    codes.push_back(code);
    i += length;
  }
  return codes;
}

int PaletteIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

#ifdef VELTRANO_FAKETIME_LIBRARY
constexpr const char* kFaketimeLibrary = VELTRANO_FAKETIME_LIBRARY;
#else
constexpr const char* kFaketimeLibrary = "";  // not found at build time: the wrapper runs
#endif

// The date forms the wrapper is given here, as the seconds from now that it
// would hand its library (so the pinned clock runs on, as under the wrapper).
std::optional<std::string> OffsetFromNow(const std::string& date) {
  for (const char* format : {"%Y-%m-%d %H:%M:%S", "%Y-%m-%d"}) {
    std::tm parts{};
    const char* end = strptime(date.c_str(), format, &parts);
    if (end == nullptr || *end != '\0') continue;
    parts.tm_isdst = -1;
    const long offset = static_cast<long>(std::mktime(&parts) - std::time(nullptr));
    return std::string(offset >= 0 ? "+" : "").append(std::to_string(offset));
  }
  return std::nullopt;
}

// The faketime wrapper leaves a semaphore in /dev/shm behind whenever it is
// killed, and a later wrapper that gets the same pid fails on it ("sem_open:
// File exists"). So "faketime", <date>, program... runs the program itself with
// the wrapper's library preloaded and the clock set as the wrapper would set it.
LaunchOptions WithoutFaketimeWrapper(LaunchOptions options) {
  if (*kFaketimeLibrary == '\0' || options.argv.size() < 3 || options.argv[0] != "faketime") {
    return options;
  }
  const std::string& date = options.argv[1];
  std::string preload = kFaketimeLibrary;
  if (const char* before = std::getenv("LD_PRELOAD"); before != nullptr && *before != '\0') {
    preload += std::string(":") + before;
  }
  // Set first, so that a test's own environment still has the last word.
  options.environment.insert(options.environment.begin(),
                             {{"LD_PRELOAD", preload}, {"FAKETIME", OffsetFromNow(date).value_or(date)}});
  options.argv.erase(options.argv.begin(), options.argv.begin() + 2);
  return options;
}

// The faketime library's shared memory and semaphore of a process that ended
// without its clean-up (killed): named after its pid, so a later process that
// gets the same pid would trip over them.
void RemoveFaketimeLeftovers(pid_t pid) {
  shm_unlink(("/faketime_shm_" + std::to_string(pid)).c_str());
  sem_unlink(("/faketime_sem_" + std::to_string(pid)).c_str());
}

[[noreturn]] void ExecChild(const LaunchOptions& options) {
  setenv("TERM", options.term.c_str(), 1);
  setenv("LANG", options.locale.c_str(), 1);
  setenv("LC_ALL", options.locale.c_str(), 1);
  unsetenv("LINES");
  unsetenv("COLUMNS");
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
    std::perror("chdir");
    _exit(126);
  }
  std::vector<char*> argv;
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::perror("execvp");
  _exit(127);
}

int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string EncodeUtf8(std::uint32_t code) {
  std::string out;
  AppendUtf8(out, code);
  return out;
}

bool TerminfoExists(const std::string& name) {
  for (const char* dir : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    if (std::filesystem::exists(std::string(dir) + "/" + name[0] + "/" + name)) return true;
  }
  return false;
}

TerminalSession::TerminalSession(const LaunchOptions& options)
    : rows_(options.rows), cols_(options.cols) {
  if (options.argv.empty()) throw std::invalid_argument("no program to run");
  vterm_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &TerminalSession::OnOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &TerminalSession::OnTermProp;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  Start(options);
}

TerminalSession::~TerminalSession() {
  if (pid_ > 0 && !exitStatus_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (pidFd_ >= 0) close(pidFd_);
  vterm_free(vterm_);
}

void TerminalSession::Start(const LaunchOptions& requested) {
  pinnedClock_ = !requested.argv.empty() && requested.argv[0] == "faketime";
  const LaunchOptions options = WithoutFaketimeWrapper(requested);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  if (options.controllingTerminal) {
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid_ == 0) ExecChild(options);
  } else {
    StartWithoutControllingTerminal(options, size);
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidFd_ < 0) throw std::runtime_error(std::string("pidfd_open: ") + std::strerror(errno));
}

// A session of its own (so no terminal controls it) with the pseudo-terminal
// as its three standard streams.
void TerminalSession::StartWithoutControllingTerminal(const LaunchOptions& options, winsize& size) {
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    setsid();
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, stream);
    close(slave);
    close(master_);
    ExecChild(options);
  }
  close(slave);
}

int TerminalSession::OnTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* session = static_cast<TerminalSession*>(self);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: session->cursorVisible_ = value->boolean; break;
    case VTERM_PROP_CURSORSHAPE: session->cursorShape_ = value->number; break;
    case VTERM_PROP_ALTSCREEN: session->altScreen_ = value->boolean; break;
    case VTERM_PROP_MOUSE: session->mouseMode_ = value->number; break;
    default: break;
  }
  return 1;
}

void TerminalSession::OnOutput(const char* bytes, std::size_t length, void* self) {
  static_cast<TerminalSession*>(self)->WriteToChild(bytes, length);
}

void TerminalSession::WriteToChild(const char* bytes, std::size_t length) {
  while (length > 0 && master_ >= 0) {
    const ssize_t written = write(master_, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the child has gone; nothing left to type to
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void TerminalSession::Type(std::string_view utf8, VTermModifier modifiers) {
  for (const std::uint32_t code : DecodeUtf8(utf8)) vterm_keyboard_unichar(vterm_, code, modifiers);
}

void TerminalSession::Press(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(vterm_, key, modifiers);
}

void TerminalSession::SendBytes(std::string_view bytes) { WriteToChild(bytes.data(), bytes.size()); }

void TerminalSession::MouseMove(int row, int col) {
  vterm_mouse_move(vterm_, row - 1, col - 1, VTERM_MOD_NONE);
}

void TerminalSession::MouseButton(int button, bool pressed) {
  vterm_mouse_button(vterm_, button, pressed, VTERM_MOD_NONE);
}

void TerminalSession::SendSignal(int signal) {
  if (pid_ > 0 && !exitStatus_) kill(pid_, signal);
}

void TerminalSession::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vterm_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::CloseTerminal() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  outputClosed_ = true;
}

CellInfo TerminalSession::Cell(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  CellInfo info;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(info.text, cell.chars[i]);
  }
  if (info.text.empty()) info.text.assign(1, ' ');
  info.fg = PaletteIndex(cell.fg, true);
  info.bg = PaletteIndex(cell.bg, false);
  info.bold = cell.attrs.bold;
  info.underline = cell.attrs.underline != 0;
  info.blink = cell.attrs.blink;
  info.reverse = cell.attrs.reverse;
  return info;
}

std::string TerminalSession::Text(int row, int firstCol, int lastCol) const {
  if (lastCol < 0) lastCol = cols_;
  std::string text;
  for (int col = firstCol; col <= lastCol; ++col) text += Cell(row, col).text;
  return text;
}

std::string TerminalSession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += RightTrimmed(Text(row)) + "\n";
  return text;
}

bool TerminalSession::ScreenContains(std::string_view text) const {
  return ScreenText().find(text) != std::string::npos;
}

int TerminalSession::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int TerminalSession::CursorCol() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

bool TerminalSession::PumpOnce(Clock::time_point deadline) {
  if (outputClosed_) return false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
  if (ready <= 0) return false;
  char buffer[8192];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) {
    if (got < 0 && errno == EINTR) return true;
    outputClosed_ = true;  // EIO: every holder of the slave side has closed it
    return false;
  }
  const std::string bytes = gaps_.Filter(std::string_view(buffer, static_cast<std::size_t>(got)));
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
  return true;
}

void TerminalSession::Reap(bool block) {
  if (pid_ <= 0 || exitStatus_) return;
  // Seen ended but left unreaped first, so that its pid is nobody else's yet
  // while what it left behind is removed.
  siginfo_t ended{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT | (block ? 0 : WNOHANG)) != 0 ||
      ended.si_pid != pid_) {
    return;
  }
  if (pinnedClock_) RemoveFaketimeLeftovers(pid_);
  int status = 0;
  if (waitpid(pid_, &status, 0) == pid_) exitStatus_ = StatusCode(status);
}

testing::AssertionResult TerminalSession::Expect(const std::function<bool()>& condition,
                                                 std::string_view what,
                                                 std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return testing::AssertionSuccess();
    if (Clock::now() >= deadline || outputClosed_) break;
    PumpOnce(deadline);
  }
  Reap(false);
  auto failure = testing::AssertionFailure();
  failure << "timed out waiting for " << what;
  if (exitStatus_) failure << " (the program ended with status " << *exitStatus_ << ")";
  return failure << "; the screen showed:\n" << ScreenText();
}

testing::AssertionResult TerminalSession::ExpectText(std::string_view text,
                                                     std::chrono::milliseconds timeout) {
  return Expect([&] { return ScreenContains(text); }, std::string("\"").append(text).append("\""), timeout);
}

std::optional<int> TerminalSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The pty closes when the child (and anything it started) has gone; the
  // emulator takes everything written before that.
  while (!outputClosed_ && Clock::now() < deadline) PumpOnce(deadline);
  for (Reap(false); !exitStatus_ && Clock::now() < deadline; Reap(false)) {
    // The pty has closed; the process descriptor becomes readable on exit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd fd{pidFd_, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
  return exitStatus_;
}

}  // namespace veltrano::e2e
