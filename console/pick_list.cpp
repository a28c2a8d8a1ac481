// The scrolling pick list. One call runs a loop of draw, wait, dispatch until
// a key or click it does not handle itself. Invariants: the window always
// starts at an entry 1 + k * rows; only entries 1..N are ever read, any other
// slot is drawn blank; the loop blocks in the terminal between events.
#include "console/pick_list.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "console/button_clicks.h"
#include "console/input.h"
#include "console/key_codes.h"
#include "console/screen_primitives.h"

namespace veltrano {
namespace {

constexpr int kNoTimeLimit = -1;
constexpr std::uint32_t kDoubleClickTicks = 8;

struct Window {
  int top;
  int left;
  int rows;
  int columns;
  int gap;
  int width;  // of entry 1, taken for every entry

  int Slots() const { return rows * columns; }
  int ColumnStart(int column) const { return left + column * (width + gap); }
};

int RoundedFirstVisible(int first, int rows) { return first - (first - 1) % rows; }

// Text written at a cell without moving the screen's cursor.
void WriteAt(Screen& screen, int row, int col, std::string_view text, int attribute) {
  const int savedRow = screen.cursorRow;
  const int savedCol = screen.cursorCol;
  screen.cursorRow = row;
  screen.cursorCol = col;
  WriteAtCursor(screen, text, attribute);
  screen.cursorRow = savedRow;
  screen.cursorCol = savedCol;
}

class PickSession {
 public:
  PickSession(Console& console, const PickEntries& entries, int& current, int& firstVisible,
              int normalAttribute, int highlightAttribute, Window window)
      : console_(console),
        entries_(entries),
        count_(entries.Count()),
        current_(current),
        first_(firstVisible),
        normal_(normalAttribute),
        highlight_(highlightAttribute),
        window_(window),
        previousPress_(console.terminal.Ticks()),
        // A button held through the start is not a new press of this call.
        leftPressCounted_((console.buttons & kButtonLeft) != 0) {
    first_ = RoundedFirstVisible(first_, window_.rows);
  }

  // Draw, wait, dispatch until an ending code.
  int Run() {
    Draw();
    for (;;) {
      if (!console_.typedKeys.empty()) {
        if (const std::optional<int> ending = HandleKey(TakeKey())) return *ending;
        continue;
      }
      if (console_.mousePresent) {
        if (const std::optional<int> ending = HandleButtons()) return *ending;
      }
      console_.Refresh();
      console_.Pump(kNoTimeLimit);
    }
  }

  // The cell of the click that ended the call.
  int PointerRow() const { return console_.pointerRow; }
  int PointerCol() const { return console_.pointerCol; }

 private:
  using Move = void (PickSession::*)();
  struct KeyMove {
    int key;
    Move move;
  };

  int TakeKey() {
    const int key = console_.typedKeys.front();
    console_.typedKeys.pop_front();
    return key;
  }

  // The four cursor keys move the highlight; every other key ends the call.
  std::optional<int> HandleKey(int key) {
    static constexpr std::array<KeyMove, 4> kMoves{{
        {kKeyDown, &PickSession::MoveDown},
        {kKeyUp, &PickSession::MoveUp},
        {kKeyLeft, &PickSession::MoveLeft},
        {kKeyRight, &PickSession::MoveRight},
    }};
    const auto found = std::find_if(kMoves.begin(), kMoves.end(),
                                    [key](const KeyMove& entry) { return entry.key == key; });
    if (found == kMoves.end()) return key;
    (this->*(found->move))();
    return std::nullopt;
  }

  // Down on entry N and Up on entry 1 change nothing and draw nothing.
  void MoveDown() {
    if (current_ == count_) return;
    ++current_;
    TurnForwardIfPastWindow();
    Draw();
  }
  void MoveUp() {
    if (current_ == 1) return;
    --current_;
    TurnBackIfBeforeWindow();
    Draw();
  }
  void MoveLeft() {
    if (current_ <= window_.rows) {
      current_ = 1;
    } else {
      current_ -= window_.rows;
      TurnBackIfBeforeWindow();
    }
    Draw();
  }
  void MoveRight() {
    current_ = std::min(current_ + window_.rows, count_);
    TurnForwardIfPastWindow();
    Draw();
  }
  void TurnForwardIfPastWindow() {
    if (current_ - first_ >= window_.Slots()) first_ += window_.rows;
  }
  void TurnBackIfBeforeWindow() {
    if (current_ < first_) first_ -= window_.rows;
  }

  std::optional<int> HandleButtons() {
    const int buttons = console_.buttons;
    if ((buttons & kButtonLeft) == 0) leftPressCounted_ = false;
    const int click = SingleButtonClick(buttons);
    if (click == 0) return std::nullopt;
    if (click != kClickLeft) return click;
    return HandleLeftDown();
  }

  // While the button stays down the entry under it is taken again and again;
  // only the first sight of it after a release counts as a press.
  std::optional<int> HandleLeftDown() {
    const std::optional<int> entry = EntryAt(console_.pointerRow, console_.pointerCol);
    if (!entry) return kClickLeft;
    current_ = *entry;
    Draw();
    if (leftPressCounted_) return std::nullopt;
    leftPressCounted_ = true;
    const std::uint32_t now = console_.terminal.Ticks();
    const bool quick = now - previousPress_ < kDoubleClickTicks;
    previousPress_ = now;
    if (quick) return kDoubleClick;
    return std::nullopt;
  }

  // The entry of the slot under a cell (a blank slot stands for entry N);
  // empty outside the slots, in the gaps included.
  std::optional<int> EntryAt(int row, int col) const {
    if (row < window_.top || row >= window_.top + window_.rows) return std::nullopt;
    for (int column = 0; column < window_.columns; ++column) {
      const int start = window_.ColumnStart(column);
      if (col >= start && col < start + window_.width) {
        return std::min(first_ + (row - window_.top) + column * window_.rows, count_);
      }
    }
    return std::nullopt;
  }

  void Draw() {
    MouseHide(console_);
    const std::string blank(static_cast<std::size_t>(window_.width), ' ');
    for (int slot = 0; slot < window_.Slots(); ++slot) {
      const int entry = first_ + slot;
      const int row = window_.top + slot % window_.rows;
      const int col = window_.ColumnStart(slot / window_.rows);
      if (entry < 1 || entry > count_) {
        WriteAt(console_.screen, row, col, blank, normal_);
        continue;
      }
      const std::string entryText = entries_.Entry(entry);
      const std::string_view text =
          std::string_view(entryText).substr(0, static_cast<std::size_t>(window_.width));
      WriteAt(console_.screen, row, col, text, entry == current_ ? highlight_ : normal_);
    }
    MouseShow(console_);
  }

  Console& console_;
  const PickEntries& entries_;
  const int count_;
  int& current_;
  int& first_;
  const int normal_;
  const int highlight_;
  const Window window_;
  std::uint32_t previousPress_;
  bool leftPressCounted_;
};

// A list held whole by its caller.
class VectorEntries : public PickEntries {
 public:
  explicit VectorEntries(const std::vector<std::string>& entries) : entries_(entries) {}
  int Count() const override { return static_cast<int>(entries_.size()); }
  std::string Entry(int index) const override { return entries_[index - 1]; }

 private:
  const std::vector<std::string>& entries_;
};

}  // namespace

PickListResult PickList(Console& console, const std::vector<std::string>& entries,
                        const PickListOptions& options) {
  return PickList(console, VectorEntries(entries), options);
}

PickListResult PickList(Console& console, const PickEntries& entries,
                        const PickListOptions& options) {
  if (entries.Count() < 1 || options.rowsPerColumn < 1 || options.columns < 1) {
    throw std::invalid_argument("PickList needs at least one entry, row and column");
  }
  const Window window{options.top,     options.left, options.rowsPerColumn,
                      options.columns, options.gap,  static_cast<int>(entries.Entry(1).size())};
  PickListResult result{0, options.current, options.firstVisible, options.top, options.left};
  PickSession session(console, entries, result.current, result.firstVisible,
                      options.normalAttribute, options.highlightAttribute, window);
  result.key = session.Run();
  if (result.key >= kClickLeft && result.key <= kClickMiddle) {
    result.row = session.PointerRow();
    result.col = session.PointerCol();
  }
  return result;
}

}  // namespace veltrano
