// The adding machine's screens (its arithmetic is RunningTotal's). A
// calculation's loop reads: take a number, show it, combine it with the total,
// show the total, write the next operator; the strip scrolls by two rows once
// the frame is full.
//
// Layout inside the frame (T top row, L left column, B = T + 17 bottom row):
// the first number's total stands on line F = T + 2, the first operator and the
// second number on F + 1, their total on F + 2, and every later operator two
// rows below the one before; an operator stands in column L + 3, a number in
// L + 5 .. L + 17, a total in L + 4 .. L + 17. The bottom row's labels are all
// as wide as the frame's inside, so each covers the one it replaces.
#include "calculator/calculator.h"

#include <string_view>

#include "calculator/idle_waits.h"
#include "calculator/number_entry.h"
#include "calculator/number_pictures.h"
#include "calculator/paper_tape.h"
#include "calculator/running_total.h"
#include "calculator/write_at.h"
#include "console/input.h"
#include "console/key_codes.h"
#include "console/screen_primitives.h"
#include "console/sound.h"
#include "errors/error_screens.h"

namespace veltrano {
namespace {

constexpr int kFrameRows = 18;
constexpr int kFrameCols = 22;
constexpr int kDoubleFrame = 2;
constexpr int kFieldAttribute = 112;  // black on light grey
constexpr int kScrollRows = 2;

// Tape columns.
constexpr int kTapeOperatorColumn = 9;
constexpr int kTapeNumberColumn = 12;

// Texts in the PC character set: 181 and 198 are the frame's label brackets,
// 205 its double line, 236 the infinity sign.
constexpr std::string_view kTitle = "\xB5 Calculator \xC6";
constexpr std::string_view kPrinterOffLabel = "\xCD\xB5 F7 for Printer \xC6\xCD";
constexpr std::string_view kPrinterWaitLabel = "\xCD\xB5 Turn printer on \xC6";
constexpr std::string_view kPrinterOnLabel =
    "\xCD\xCD\xCD\xCD\xCD\xCD\xB5 Print \xC6\xCD\xCD\xCD\xCD\xCD";
constexpr std::string_view kAnotherLabel = "\xB5(A)nother / (Q)uit\xC6";
constexpr std::string_view kOverflowText = "%%%%%%%%%%%%%%";
constexpr std::string_view kInfinityText = "             \xEC";
constexpr std::string_view kTapeTotalMark = " *";

struct OperatorKey {
  int code;
  char symbol;
};

constexpr OperatorKey kOperatorKeys[] = {
    {kEndPlus, '+'},   {kEndMinus, '-'},  {kEndTimes, '*'},
    {kEndDivide, '/'}, {kEndEquals, '='}, {kEndEnter, '='},
};

char OperatorFor(int code) {
  for (const OperatorKey& key : kOperatorKeys) {
    if (key.code == code) return key.symbol;
  }
  return '=';
}

int Capital(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

class Calculator {
 public:
  Calculator(Console& console, const CalculatorPlacement& placement, const std::string& printer,
             const std::string& dataDirectory, PrintFormat format)
      : console_(console),
        screen_(console.screen),
        top_(placement.top),
        left_(placement.left),
        bottom_(placement.top + kFrameRows - 1),
        right_(placement.left + kFrameCols - 1),
        firstLine_(placement.top + 2),
        attribute_(MakeAttribute(placement.foreground, placement.background)),
        tape_(printer, dataDirectory, format),
        handler_(console, HandlerPolicy::Main) {}

  void Run() {
    const int cursorRow = screen_.cursorRow;
    const int cursorCol = screen_.cursorCol;
    const bool cursorVisible = screen_.cursorVisible;
    ScreenSave save;
    SaveRect(screen_, {top_, left_, bottom_, right_}, save);
    DrawFrame();
    while (Calculate() == Outcome::Another) StartAnother();
    if (tapeOn_) EndTape();  // with an operator left without its number, if any
    MouseHide(console_);
    RestoreRect(screen_, {top_, left_, bottom_, right_}, save);
    screen_.Locate(cursorRow, cursorCol);
    screen_.cursorVisible = cursorVisible;
    MouseShow(console_);
  }

 private:
  enum class Outcome { Another, Quit };

  // The strip's inner columns and the places the texts of a line start.
  int InnerLeft() const { return left_ + 1; }
  int InnerRight() const { return right_ - 1; }
  int OperatorColumn() const { return left_ + 3; }
  int TotalColumn() const { return left_ + 4; }
  int NumberColumn() const { return left_ + 5; }
  int PaintedRight() const { return left_ + 19; }
  int LastLine() const { return bottom_ - 2; }  // the lowest line a number is typed on

  void Write(int row, int col, std::string_view text) {
    WriteAt(screen_, row, col, text, attribute_);
  }
  void ShowLabel(std::string_view label) { Write(bottom_, InnerLeft(), label); }

  void DrawFrame() {
    ClearRect(screen_, {top_, left_, bottom_, right_}, attribute_);
    DrawBox(screen_, {top_, left_, bottom_, right_}, kDoubleFrame, attribute_);
    Write(top_, left_ + (kFrameCols - static_cast<int>(kTitle.size())) / 2, kTitle);
    ShowLabel(kPrinterOffLabel);
  }

  // The bottom row tells the truth about the tape, also after "A".
  void StartAnother() {
    ClearRect(screen_, {top_ + 1, InnerLeft(), bottom_ - 1, InnerRight()}, attribute_);
    ShowLabel(tapeOn_ ? kPrinterOnLabel : kPrinterOffLabel);
  }

  Outcome Calculate() {
    total_ = RunningTotal{};
    line_ = firstLine_;
    for (;;) {
      const NumberEntry entry = EnterNumber(console_, kFieldAttribute, line_, NumberColumn());
      if (entry.code == kEndPrinter) {
        SwitchTape();  // the digits typed are thrown away: the field starts blank again
        continue;
      }
      if (entry.code == kEndEsc) return Outcome::Quit;
      const double number = FieldValue(entry.text);
      ShowNumber(number);
      if (!Combine(number, OperatorFor(entry.code))) return AskAnother();
    }
  }

  // False when the calculation has ended. The first number's total replaces
  // it on its line; every later total stands under its number.
  bool Combine(double number, char typed) {
    const int totalRow = line_ == firstLine_ ? firstLine_ : line_ + 1;
    const bool goesOn = total_.Take(number, typed);
    ShowTotal(totalRow);
    if (goesOn) WriteOperator(typed);
    return goesOn;
  }

  void ShowNumber(double number) {
    const std::string picture = FormatPicture(number, kEntryPlaces);
    Write(line_, NumberColumn(), picture);
    PaintRect(screen_, {line_, OperatorColumn(), line_, PaintedRight()}, attribute_);
    if (!tapeOn_) return;
    tape_.PrintAt(kTapeNumberColumn, picture);
    EndTapeLine();
  }

  // On the first line the total replaces the number, whose "%" form is wider:
  // the line is blanked first so that no digit of the number is left over.
  void ShowTotal(int row) {
    const bool onFirstLine = row == firstLine_;
    ClearRect(screen_, {row, OperatorColumn(), row, InnerRight()}, attribute_);
    Write(row, OperatorColumn(), onFirstLine ? " " : "=");
    Write(row, TotalColumn(), TotalOnScreen());
    PaintRect(screen_, {row, left_ + 2, row, PaintedRight()}, attribute_);
    if (!tapeOn_) return;
    tape_.PrintAt(kTapeOperatorColumn, onFirstLine ? "  " : "= ");
    if (total_.DividedByZero()) {
      tape_.Print(kInfinityText);
    } else {
      tape_.Print(FormatPicture(total_.Value(), kTotalPlaces));
      tape_.Print(kTapeTotalMark);
    }
    EndTapeLine();
  }

  // A total too wide even for the frame's inside (a large negative one) shows
  // as an overflow rather than run over the frame and the screen beside it.
  std::string TotalOnScreen() {
    if (total_.Overflowed()) {
      PlayTune(console_, kRefusalTune);
      return std::string(kOverflowText);
    }
    if (total_.DividedByZero()) return std::string(kInfinityText);
    const std::string picture = FormatPicture(total_.Value(), kTotalPlaces);
    const int room = InnerRight() - TotalColumn() + 1;
    return static_cast<int>(picture.size()) <= room ? picture : std::string(kOverflowText);
  }

  void WriteOperator(char typed) {
    int next = line_ == firstLine_ ? firstLine_ + 1 : line_ + 2;
    if (next > LastLine()) {
      ScrollRectUp(screen_, {firstLine_, InnerLeft(), bottom_ - 1, InnerRight()}, kScrollRows);
      next = LastLine();
    }
    line_ = next;
    const std::string symbol(1, typed);
    Write(line_, OperatorColumn(), symbol);
    if (tapeOn_) tape_.PrintAt(kTapeOperatorColumn, symbol);  // the next number ends the line
  }

  Outcome AskAnother() {
    ShowLabel(kAnotherLabel);
    for (;;) {
      const int key = Capital(NextTypedKey(console_));
      if (key == 'Q' || key == kKeyEsc) return Outcome::Quit;
      if (key == 'A') return Outcome::Another;
    }
  }

  // F7: off at once; on only once the printer is ready, unless a key comes first.
  void SwitchTape() {
    if (tapeOn_) {
      EndTape();
      TapeOff();
      return;
    }
    ShowLabel(kPrinterWaitLabel);
    tapeOn_ = WaitForPrinterOrKey(console_, tape_.destination());
    ShowLabel(tapeOn_ ? kPrinterOnLabel : kPrinterOffLabel);
  }

  void TapeOff() {
    tapeOn_ = false;
    tape_.Discard();
    ShowLabel(kPrinterOffLabel);
  }

  // A line the printer does not take is the device-fault screen: [R]etry sends
  // it again, [A]bort switches the tape off and the calculation goes on. The
  // handler has no marker to delete, and its [A]bort ends here, so the screen
  // the calculator was opened from is neither restarted nor left.
  void EndTapeLine() {
    try {
      handler_.Run([&] { tape_.EndLine(); });
    } catch (const AbortRequested&) {
      TapeOff();
    }
  }

  // The tape goes off: the line begun is sent, and a printer command ends its
  // job (a failure there has the same screen as a line's).
  void EndTape() {
    if (tape_.HasBegunLine()) EndTapeLine();
    if (!tapeOn_) return;  // [A]bort of that line switched it off already
    try {
      handler_.Run([&] { tape_.Finish(); });
    } catch (const AbortRequested&) {
      TapeOff();
    }
  }

  Console& console_;
  Screen& screen_;
  const int top_, left_, bottom_, right_, firstLine_;
  const int attribute_;
  PaperTape tape_;
  ErrorHandler handler_;
  bool tapeOn_ = false;
  RunningTotal total_;
  int line_ = 0;
};

}  // namespace

void RunCalculator(Console& console, const CalculatorPlacement& placement,
                   const std::string& printerDestination, const std::string& dataDirectory, PrintFormat format) {
  Calculator(console, placement, printerDestination, dataDirectory, format).Run();
}

}  // namespace veltrano
