// The end-to-end harness: runs a program in a pseudo-terminal (80 x 25 by
// default) and reads what it shows through libvterm, a real terminal emulator.
// Keys and clicks are encoded by libvterm in the modes the program enabled;
// sequences libvterm would not produce can be sent as raw bytes.
// Invariant: nothing here sleeps for a fixed time: every wait re-checks its
// condition after each chunk of output and gives up only at its time limit,
// and the child never outlives the session (it is killed on teardown).
#pragma once

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/emulator_gaps.h"

namespace veltrano::e2e {

inline constexpr std::chrono::milliseconds kDefaultTimeout{10000};

struct LaunchOptions {
  // The whole command line, any prefix (such as faketime and its date) included.
  // A leading "faketime", <date> pins the clock with the faketime library
  // preloaded into the program itself (the wrapper leaves semaphores behind).
  std::vector<std::string> argv;
  std::string workingDirectory;  // empty: the test's own
  // Added to (or replacing in) the environment after TERM, LANG and LC_ALL.
  std::vector<std::pair<std::string, std::string>> environment;
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  std::string locale = "C.UTF-8";
  // False: the child gets the pseudo-terminal as its standard streams only,
  // not as its controlling terminal, so closing it sends no hang-up signal.
  bool controllingTerminal = true;
};

// One cell as the emulator holds it. Colours are palette indexes; -1 is the
// terminal's default colour, -2 a direct RGB colour.
struct CellInfo {
  std::string text;  // UTF-8; a blank for an empty cell
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

// The palette indexes the tests look for, in the terminal's (ANSI) order:
// 1 is red and 4 blue, 8..15 the bright ones.
constexpr int kAnsiBlack = 0;
constexpr int kAnsiRed = 1;
constexpr int kAnsiBlue = 4;
constexpr int kAnsiCyan = 6;
constexpr int kAnsiLightGrey = 7;
constexpr int kAnsiBrightYellow = 11;
constexpr int kAnsiBrightWhite = 15;

// One character as UTF-8, the form cell texts are read in.
std::string EncodeUtf8(std::uint32_t code);

constexpr VTermKey FunctionKey(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)); }

// Whether this machine has a terminfo entry for terminal type `name`.
bool TerminfoExists(const std::string& name);

class TerminalSession {
 public:
  explicit TerminalSession(const LaunchOptions& options);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // ---- Input, as a user at this terminal would give it. ----
  void Type(std::string_view utf8, VTermModifier modifiers = VTERM_MOD_NONE);
  void Press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void SendBytes(std::string_view bytes);
  // Rows and columns are 1-based; buttons 1 left, 2 middle, 3 right.
  void MouseMove(int row, int col);
  void MouseButton(int button, bool pressed);
  void SendSignal(int signal);
  // Resizes the window as a user dragging its corner would (the child gets SIGWINCH).
  void Resize(int rows, int cols);
  // Closes the terminal's side of the pseudo-terminal, as a terminal window
  // that goes away does; nothing more can be read or typed afterwards.
  void CloseTerminal();

  // ---- What the terminal shows. Rows and columns are 1-based. ----
  std::string Text(int row, int firstCol = 1, int lastCol = -1) const;
  std::string ScreenText() const;  // every row, right-trimmed, one line each
  bool ScreenContains(std::string_view text) const;
  CellInfo Cell(int row, int col) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  // VTERM_PROP_CURSORSHAPE_*; what the program last asked for.
  int CursorShape() const { return cursorShape_; }
  bool AltScreen() const { return altScreen_; }
  int MouseMode() const { return mouseMode_; }  // VTERM_PROP_MOUSE_*
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  // ---- Waiting. ----
  // Re-checks `condition` after every chunk of output until it holds; on
  // time-out (or when the program has ended and it still fails) the result
  // carries `what` and the last screen.
  ::testing::AssertionResult Expect(const std::function<bool()>& condition, std::string_view what,
                                  std::chrono::milliseconds timeout = kDefaultTimeout);
  ::testing::AssertionResult ExpectText(std::string_view text,
                                      std::chrono::milliseconds timeout = kDefaultTimeout);
  // The exit status (128 + n for death by signal n), or empty on time-out.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  bool Running() const { return !exitStatus_; }
  pid_t Pid() const { return pid_; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* self);
  static void OnOutput(const char* bytes, std::size_t length, void* self);

  void Start(const LaunchOptions& options);
  void StartWithoutControllingTerminal(const LaunchOptions& options, winsize& size);
  // Feeds one chunk of output to the emulator; false when none came in time.
  bool PumpOnce(std::chrono::steady_clock::time_point deadline);
  void Reap(bool block);
  void WriteToChild(const char* bytes, std::size_t length);

  int rows_;
  int cols_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  int pidFd_ = -1;  // becomes readable when the child ends
  bool outputClosed_ = false;
  EmulatorGapFilter gaps_;  // what the child writes passes this on its way in
  std::optional<int> exitStatus_;
  bool pinnedClock_ = false;  // started through faketime: its leftovers are removed at the end
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool altScreen_ = false;
  int mouseMode_ = VTERM_PROP_MOUSE_NONE;
};

}  // namespace veltrano::e2e
