// console_demo: a small program (not installed) that proves the real terminal
// backend. It pages through the seven screen images and a chart of all 256
// CP437 characters, and shows on row 25 the code of each key and click it
// receives. Keys: n next page, m colour/monochrome, i cursor shape, q or Esc
// quits; on the way out it says which page and event it ended on.
// Invariant: the terminal is restored on every way out, SIGHUP and SIGTERM too.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "terminal/curses_terminal.h"
#include "console/input.h"
#include "console/key_codes.h"
#include "console/screen_images.h"
#include "terminal/terminal_locale.h"

namespace {

using namespace veltrano;

struct Page {
  std::string_view name;
  const ScreenImage* image;  // null: the CP437 chart
};

const Page kPages[] = {
    {"MainScreen", &images::MainScreen},
    {"EditorScreen", &images::EditorScreen},
    {"RepeatScreen", &images::RepeatScreen},
    {"AboutScreen", &images::AboutScreen},
    {"WaitScreen", &images::WaitScreen},
    {"SearchScreen", &images::SearchScreen},
    {"PrintChoiceScreen", &images::PrintChoiceScreen},
    {"Chart", nullptr},
};
constexpr int kPageCount = static_cast<int>(std::size(kPages));

// The chart: byte 16 * h + l at row 3 + h, column 5 + 4 * l.
constexpr int kChartTop = 3;
constexpr int kChartLeft = 5;
constexpr int kChartStep = 4;

struct DemoState {
  int page = 0;
  int mode = kPresentationColour;
  std::string lastEvent = "READY";
};

void PaintChart(Screen& screen) {
  screen.Locate(1, kChartLeft);
  screen.Print("CP437 chart");
  for (int byte = 0; byte < 256; ++byte) {
    Cell& cell = screen.At(kChartTop + byte / 16, kChartLeft + kChartStep * (byte % 16));
    cell.ch = static_cast<std::uint8_t>(byte);
  }
}

void PaintStatus(Screen& screen, const DemoState& state) {
  const std::string shape = screen.cursorShape == CursorShape::Block ? "BLOCK" : "UNDERLINE";
  std::string line = state.lastEvent;
  line.resize(40, ' ');
  line += std::string(kPages[state.page].name) + " MODE " + std::to_string(state.mode) + " " + shape;
  line.resize(Screen::kCols - 1, ' ');  // the last cell stays, so the cursor never wraps
  screen.SetColour(7, 0);
  screen.Locate(25, 1);
  screen.Print(line);
  screen.Locate(25, 1);
}

void Draw(Console& console, const DemoState& state) {
  console.screen.SetColour(7, 0);
  console.screen.Clear();
  const Page& page = kPages[state.page];
  if (page.image != nullptr) {
    ShowScreen(console, *page.image, state.mode);
  } else {
    PaintChart(console.screen);
  }
  PaintStatus(console.screen, state);
}

bool IsClick(int code) { return code >= kClickLeft && code <= kClickMiddle; }

// Shows the press at once, then waits for the release before the next wait.
void ReportClick(Console& console, DemoState& state, int code, int row, int col) {
  state.lastEvent =
      "CLICK " + std::to_string(code) + " " + std::to_string(row) + " " + std::to_string(col);
  Draw(console, state);
  console.Refresh();
  WaitMouseRelease(console);
  state.lastEvent += " RELEASE";
}

// False when the key ends the demo.
bool ApplyKey(Console& console, DemoState& state, int key) {
  state.lastEvent = "KEY " + std::to_string(key);
  switch (key) {
    case 'q':
    case kKeyEsc: return false;
    case 'n': state.page = (state.page + 1) % kPageCount; break;
    case 'm':
      state.mode = state.mode == kPresentationColour ? kPresentationMonochrome : kPresentationColour;
      break;
    case 'i':
      console.screen.cursorShape = console.screen.cursorShape == CursorShape::Block
                                       ? CursorShape::Underline
                                       : CursorShape::Block;
      break;
    default: break;
  }
  return true;
}

void RunDemo(Console& console, DemoState& state) {
  MouseReset(console);
  MouseShow(console);
  for (;;) {
    Draw(console, state);
    const EscQuitsWhileUnseen escQuits(console);  // the demo holds nothing to lose
    const KeyOrClick pressed = WaitKeyOrClick(console);
    const int code = pressed.code;
    if (IsClick(code)) {
      ReportClick(console, state, code, pressed.row, pressed.col);
    } else if (!ApplyKey(console, state, code)) {
      return;
    }
  }
}

}  // namespace

int main() {
  UseTerminalLocale();
  std::unique_ptr<CursesTerminal> terminal;
  try {
    terminal = CursesTerminal::Open();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "console_demo: %s\n", error.what());
    return 1;
  }
  Console console(*terminal);
  DemoState state;
  try {
    RunDemo(console, state);
  } catch (const TerminationRequested& request) {
    terminal->Restore();
    return 128 + request.signal;
  }
  terminal->Restore();
  std::fprintf(stderr, "console_demo: ended on %s after %s\n",
               std::string(kPages[state.page].name).c_str(), state.lastEvent.c_str());
  return 0;
}
