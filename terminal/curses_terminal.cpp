// The real terminal backend on ncursesw. It shows the 80 x 25 model (Unicode
// glyphs in a UTF-8 locale, line drawing and ASCII elsewhere) and hands out
// the program's events; what it stands on has a file each beside it: colour
// pairs, the cursor shape, key translation, mouse reports, the waits and the
// tick clock, the signal self-pipe, the too-small message.
// Invariants: no wait spins (every wait blocks in poll on the terminal and a
// self-pipe that the signal handlers write to); the handlers only set flags, so
// every terminating signal surfaces as TerminationRequested out of the next
// wait, and so does a terminal that has gone away without a signal; while the
// window is under 80 x 25 every event is marked unseen (the console holds it
// back); and every way out (Restore, the destructor, exit, std::terminate)
// leaves the terminal as it was found.
#include "terminal/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "terminal/colour_pairs.h"
#include "terminal/cursor_shape.h"
#include "terminal/key_sequences.h"
#include "terminal/key_translation.h"
#include "terminal/mouse_reports.h"
#include "terminal/signal_pipe.h"
#include "terminal/terminal_locale.h"
#include "terminal/terminfo_output.h"
#include "terminal/tick_waits.h"
#include "terminal/too_small_message.h"
#include "text/cp437.h"

namespace veltrano {
namespace {

constexpr int kMinRows = Screen::kRows;
constexpr int kMinCols = Screen::kCols;
constexpr long kPitClock = 1193180;  // the PC timer's input clock, for KIOCSOUND

// ---- Small helpers. ----

bool LocaleIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

InputEvent KeyEvent(int code) {
  InputEvent event;
  event.kind = InputEvent::Kind::Key;
  event.key = code;
  return event;
}

class CursesTerminalImpl;
CursesTerminalImpl* gActive = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;

class CursesTerminalImpl final : public CursesTerminal {
 public:
  explicit CursesTerminalImpl(ScreenAtEnd atEnd) : atEnd_(atEnd) { Start(); }
  ~CursesTerminalImpl() override {
    Restore();
    if (screen_ != nullptr) delscreen(screen_);
    CloseWakePipe();
  }
  CursesTerminalImpl(const CursesTerminalImpl&) = delete;
  CursesTerminalImpl& operator=(const CursesTerminalImpl&) = delete;

  void Show(const Screen& screen, UnseenKeys unseenKeys) override {
    lastShown_ = screen;
    haveModel_ = true;
    unseenKeys_ = unseenKeys;
    Paint();
  }

  std::optional<InputEvent> NextEvent(int timeoutTicks) override {
    if (restored_) throw std::logic_error("the terminal has been restored");
    const TickClock::Deadline deadline = TickClock::After(timeoutTicks);
    for (;;) {
      AttendToSignals();
      if (auto event = TakeAvailableEvent()) {
        event->unseen = event->unseen || WindowTooSmall();
        return event;
      }
      const int waitMs = TickClock::MillisecondsUntil(deadline);
      if (waitMs == 0) return std::nullopt;
      Wait(waitMs, true);
    }
  }

  void SleepTicks(int ticks) override {
    const TickClock::Deadline deadline = TickClock::After(ticks < 0 ? 0 : ticks);
    for (;;) {
      AttendToSignals();
      const int waitMs = TickClock::MillisecondsUntil(deadline);
      if (waitMs == 0) return;
      Wait(waitMs, false);
    }
  }

  std::uint32_t Ticks() override { return clock_.Ticks(); }

  bool HasMouse() override { return mouse_; }
  bool HasColours() override { return depth_ != ColourDepth::Monochrome; }
  bool CanPlayTones() override { return tones_; }

  void StartTone(int hertz) override {
    if (tones_ && hertz > 0) ioctl(STDIN_FILENO, KIOCSOUND, kPitClock / hertz);
  }
  void StopTone() override {
    if (tones_) ioctl(STDIN_FILENO, KIOCSOUND, 0);
  }
  void Bell() override { beep(); }

  void Restore() override {
    if (restored_) return;
    restored_ = true;
    StopTone();
    cursorShape_.PutBack();
    mousemask(0, nullptr);
    endwin();
    if (atEnd_ == ScreenAtEnd::ProgramScreenStays) LeaveLastScreen();
    RestoreSignalHandlers();
    if (gActive == this) gActive = nullptr;
  }

 private:
  void Start() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      throw std::runtime_error(
          "needs a terminal: start it in a terminal window, with neither its input nor its "
          "output redirected");
    }
    if (gActive != nullptr) throw std::logic_error("the terminal is already open");
    UseTerminalLocale();
    utf8_ = LocaleIsUtf8();
    OpenWakePipe();
    InstallSignalHandlers();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) RefuseTerminal(": no description of it is installed");
    // A frame leaves in one write: an update is never cut short to look for
    // typed-ahead keys (the waits discard those anyway), and curses, which
    // flushes after every cursor move until its screen has been resumed once
    // (it takes a fresh screen for a bare terminfo program), is resumed now,
    // before anything is drawn.
    typeahead(-1);
    endwin();
    doupdate();
    // Without cursor addressing (TERM=dumb and the like) curses would print
    // the rows one after another: a garbled screen, not the program's.
    if (TerminfoString("cup") == nullptr) {
      endwin();
      delscreen(screen_);
      screen_ = nullptr;
      RefuseTerminal(": it cannot place the cursor");
    }
    if (atEnd_ == ScreenAtEnd::ProgramScreenStays) LeaveAlternateScreen();
    ConfigureInput();
    depth_ = ChooseColourDepth();
    if (depth_ != ColourDepth::Monochrome) InitColourPairs(depth_);
    ConfigureMouse();
    keys_.LookUpExtendedKeys();
    cursorShape_.LookUpStyle();
    tones_ = ioctl(STDIN_FILENO, KIOCSOUND, 0) == 0;
    clock_ = TickClock();
    RegisterEmergencyRestore();
    gActive = this;
  }

  [[noreturn]] void RefuseTerminal(const std::string& why) {
    RestoreSignalHandlers();
    const char* term = std::getenv("TERM");
    const std::string named = term != nullptr ? std::string("TERM=") + term : "TERM is not set";
    throw std::runtime_error("cannot drive this terminal (" + named + ")" + why +
                             "; set TERM to the terminal's type, for instance TERM=xterm-256color");
  }

  // Before curses starts, so that it installs no handlers of its own (its
  // SIGINT handler would end the program past the marker's clean-up).
  void InstallSignalHandlers() {
    const std::vector<HandledSignal> handled = HandledSignals();
    previousActions_.clear();
    for (const HandledSignal& entry : handled) {
      struct sigaction action {};
      action.sa_sigaction = entry.handler;
      action.sa_flags = SA_SIGINFO;
      sigemptyset(&action.sa_mask);
      struct sigaction previous {};
      if (sigaction(entry.signal, &action, &previous) == 0) {
        previousActions_.emplace_back(entry.signal, previous);
      }
    }
    handlersInstalled_ = true;
  }

  void RestoreSignalHandlers() {
    if (!handlersInstalled_) return;
    for (const auto& [signal, previous] : previousActions_) sigaction(signal, &previous, nullptr);
    handlersInstalled_ = false;
  }

  // Raw mode: Ctrl-C, Ctrl-Break, Ctrl-Z and Ctrl-\ arrive as keys.
  static void ConfigureInput() {
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(EscapeDelayMs(std::getenv("ESCDELAY")));
    leaveok(stdscr, FALSE);
  }

  // Raw presses and releases of every button, no click resolution.
  void ConfigureMouse() {
    mouse_ = mousemask(AllButtonReports(), nullptr) != 0 && has_mouse();
    mouseinterval(0);
    const char* modes = TerminfoString("XM");
    motionReports_ = modes != nullptr && (std::strstr(modes, "1002") || std::strstr(modes, "1003"));
  }

  static void RegisterEmergencyRestore() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::atexit([] {
      if (gActive != nullptr) gActive->Restore();
    });
    gPreviousTerminate = std::set_terminate([] {
      if (gActive != nullptr) gActive->Restore();
      if (gPreviousTerminate != nullptr) gPreviousTerminate();
      std::abort();
    });
  }

  // ---- Showing ----

  // Curses enters the alternate screen (smcup) as it starts: that start goes
  // out first, then the terminal is switched back, and everything is drawn
  // afresh on the shell's own screen. (Its switch back at endwin then finds the
  // shell's screen already there, which leaves it as it is.)
  static void LeaveAlternateScreen() {
    refresh();
    WriteToTerminal(TerminfoString("rmcup"));
    clearok(curscr, TRUE);
  }

  // After endwin (which put the cursor on the bottom row): back to the cursor
  // of the last screen, and the rows from there down erased. A screen that
  // could not be shown (the window too small) goes altogether.
  void LeaveLastScreen() const {
    if (!haveModel_ || WindowTooSmall()) {
      WriteToTerminal(TerminfoString("clear"));
      return;
    }
    WriteToTerminal(tiparm(TerminfoString("cup"), lastShown_.cursorRow - 1, lastShown_.cursorCol - 1));
    WriteToTerminal(TerminfoString("ed"));
  }

  bool WindowTooSmall() const { return LINES < kMinRows || COLS < kMinCols; }

  void Paint() {
    if (restored_) return;
    if (WindowTooSmall()) {
      PaintTooSmallMessage();
    } else if (haveModel_) {
      PaintModel();
    }
    wnoutrefresh(stdscr);
    doupdate();
    // A write of its own, only when the shape changes.
    if (!WindowTooSmall() && haveModel_) cursorShape_.Show(lastShown_.cursorShape);
  }

  // Only the cells that differ from the frame curses already holds are pushed
  // into it (a move changes a few dozen of the 2,000); curses then sends what
  // differs from the terminal.
  void PaintModel() {
    for (int row = 1; row <= Screen::kRows; ++row) {
      const ChangedSpan span = ChangedCells(row);
      if (span.first > span.last) continue;
      if (utf8_) {
        PaintSpanUnicode(row, span);
      } else {
        PaintSpanAscii(row, span);
      }
    }
    pushed_ = lastShown_;
    SetCursorVisible(lastShown_.cursorVisible);
    move(lastShown_.cursorRow - 1, lastShown_.cursorCol - 1);
  }

  // Columns first..last (1-based) of a row; first > last when nothing changed.
  struct ChangedSpan {
    int first;
    int last;
  };

  ChangedSpan ChangedCells(int row) const {
    if (!pushed_) return {1, Screen::kCols};
    int first = 1;
    int last = Screen::kCols;
    while (first <= last && lastShown_.At(row, first) == pushed_->At(row, first)) ++first;
    while (last >= first && lastShown_.At(row, last) == pushed_->At(row, last)) --last;
    return {first, last};
  }

  void PaintSpanUnicode(int row, ChangedSpan span) {
    std::array<cchar_t, Screen::kCols> cells{};
    const int count = span.last - span.first + 1;
    for (int i = 0; i < count; ++i) {
      const Cell& cell = lastShown_.At(row, span.first + i);
      const Rendition rendition = RenditionFor(depth_, cell.attr);
      const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
      setcchar(&cells[i], glyph, rendition.attrs, rendition.pair, nullptr);
    }
    mvadd_wchnstr(row - 1, span.first - 1, cells.data(), count);
  }

  void PaintSpanAscii(int row, ChangedSpan span) {
    std::array<chtype, Screen::kCols> cells{};
    const int count = span.last - span.first + 1;
    for (int i = 0; i < count; ++i) {
      const Cell& cell = lastShown_.At(row, span.first + i);
      const Rendition rendition = RenditionFor(depth_, cell.attr);
      const char acs = Cp437AcsLetter(cell.ch);
      const chtype glyph = acs != 0 ? NCURSES_ACS(acs)
                                    : static_cast<chtype>(static_cast<unsigned char>(
                                          Cp437AsciiFallback(cell.ch)));
      cells[i] = glyph | rendition.attrs | COLOR_PAIR(rendition.pair);
    }
    mvaddchnstr(row - 1, span.first - 1, cells.data(), count);
  }

  void PaintTooSmallMessage() {
    erase();
    pushed_.reset();
    const std::vector<std::string> lines = TooSmallLines(LINES, COLS, unseenKeys_);
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i) {
      mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), COLS);
    }
    SetCursorVisible(false);
  }

  void SetCursorVisible(bool visible) {
    if (cursorVisible_ && *cursorVisible_ == visible) return;
    curs_set(visible ? 1 : 0);
    cursorVisible_ = visible;
  }

  // ---- Waiting ----

  // A terminal gone away is a hang-up too, or every wait would spin.
  void Wait(int timeoutMs, bool wantInput) {
    if (WaitForWake(timeoutMs, wantInput) == WaitEnd::TerminalGone) terminalGone_ = true;
  }

  void AttendToSignals() {
    if (const int signal = TerminationSignal()) throw TerminationRequested{signal};
    if (terminalGone_) throw TerminationRequested{SIGHUP};
    if (TakeResize()) FollowWindowSize();
  }

  void FollowWindowSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return;
    if (WindowTooSmall()) HoldBackWhatIsWaiting();
    resizeterm(size.ws_row, size.ws_col);
    pushed_.reset();  // a new size may have cleared what curses held
    clearok(curscr, TRUE);
    Paint();
  }

  // Input already waiting when a too-small window changes size was typed
  // while the screen could not be seen, even if it is read only afterwards.
  void HoldBackWhatIsWaiting() {
    while (std::optional<InputEvent> event = ReadAvailableInput()) {
      event->unseen = true;
      pending_.push_back(*event);
    }
  }

  std::optional<InputEvent> TakeAvailableEvent() {
    if (!pending_.empty()) return TakePending();
    return ReadAvailableInput();
  }

  InputEvent TakePending() {
    const InputEvent event = pending_.front();
    pending_.pop_front();
    return event;
  }

  // What curses has (buffered or readable now) up to the first event it makes.
  std::optional<InputEvent> ReadAvailableInput() {
    wtimeout(stdscr, 0);
    for (;;) {
      wint_t input = 0;
      const int kind = wget_wch(stdscr, &input);
      if (kind == ERR) return std::nullopt;
      if (auto event = Translate(kind, input)) return event;
    }
  }

  std::optional<InputEvent> Translate(int kind, wint_t input) {
    if (kind == KEY_CODE_YES && input == KEY_MOUSE) return ReadMouse();
    if (kind == KEY_CODE_YES && input == KEY_RESIZE) {  // curses has taken the new size already
      Paint();
      return std::nullopt;
    }
    if (const std::optional<int> code = keys_.Translate(kind, input)) return KeyEvent(*code);
    return std::nullopt;
  }

  std::optional<InputEvent> ReadMouse() {
    MEVENT report{};
    if (getmouse(&report) != OK) return std::nullopt;
    const ButtonChange change = ButtonsAfter(buttons_, report.bstate);
    if (change.clicked != 0) {
      // The press now, the release from the queue at the next wait.
      buttons_ = change.down;
      pending_.push_back(MouseEvent(change.down, report));
      return MouseEvent(change.down | change.clicked, report);
    }
    if ((report.bstate & REPORT_MOUSE_POSITION) && buttons_ != 0 && !motionReports_) {
      // No motion is reported here, so this is a new press of a button whose
      // release never came: the release now, the press from the queue.
      pending_.push_back(MouseEvent(buttons_, report));
      return MouseEvent(0, report);
    }
    if (change.down == buttons_) return std::nullopt;  // wheel and the like
    buttons_ = change.down;
    return MouseEvent(change.down, report);
  }

  ScreenAtEnd atEnd_;
  SCREEN* screen_ = nullptr;
  bool restored_ = false;
  bool terminalGone_ = false;
  bool utf8_ = true;
  ColourDepth depth_ = ColourDepth::Monochrome;
  bool mouse_ = false;
  bool tones_ = false;
  CursorShapeControl cursorShape_;
  std::optional<bool> cursorVisible_;
  bool handlersInstalled_ = false;
  std::vector<std::pair<int, struct sigaction>> previousActions_;
  KeyTranslator keys_;
  Screen lastShown_;
  // What stdscr holds of the model; nothing when it holds something else.
  std::optional<Screen> pushed_;
  bool haveModel_ = false;
  UnseenKeys unseenKeys_ = UnseenKeys::HeldBack;
  int buttons_ = 0;
  bool motionReports_ = false;  // the terminal reports drags: a position report is no press
  // The release half of a folded click; what was typed unseen before a resize.
  std::deque<InputEvent> pending_;
  TickClock clock_;
};

}  // namespace

std::unique_ptr<CursesTerminal> CursesTerminal::Open(ScreenAtEnd atEnd) {
  return std::make_unique<CursesTerminalImpl>(atEnd);
}

}  // namespace veltrano
