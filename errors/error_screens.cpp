// The one-line error screens. The class table is searched in its order; the
// first class whose ranges hold the number decides the text and the choices.
// Invariant: every way out except the fatal classes and the repeat handler's
// in-use warning puts rows 1-24 back exactly as they were.
#include "errors/error_screens.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/screen_primitives.h"
#include "console/sound.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace veltrano {

namespace {

enum class Choice { EndProgram, AbortRetry, AnyKeyContinues };

struct Range {
  int low, high;
};

struct ErrorClass {
  std::vector<Range> numbers;
  const char* text;
  Choice choice;
};

constexpr const char* kEditDenied = " Edit Denied - File In Use By Another User [A]bort/[R]etry";
constexpr const char* kFileInUse =
    " File In Use - Appointment May Be Overwritten - Any Key To Continue";

// The main handler's table; the in-use row is what the policies change.
const std::vector<ErrorClass>& ClassTable() {
  static const std::vector<ErrorClass> table = {
      {{{1, 20}, {26, 26}, {29, 51}, {56, 56}},
       " Internal Error - Stay on This Screen and Call Techninal Support",
       Choice::EndProgram},
      {{{24, 25}, {27, 27}, {57, 57}, {68, 68}}, " Device Fault - Check Printer  [A]bort/[R]etry",
       Choice::AbortRetry},
      {{{52, 55}, {59, 62}, {64, 67}, {71, 81}},
       " Bad File Mode - Stay on This Screen and Call Technical Support", Choice::EndProgram},
      {{{63, 63}, {70, 70}}, " File Locked - Check With Other Operators [A]bort/[R]etry",
       Choice::AbortRetry},
      {{{82, 89}}, " ISAM Error - Stay on This Screen and Call  Technical Support",
       Choice::EndProgram},
      {{{kErrorDayInUse, kErrorDayInUse}}, kEditDenied, Choice::AbortRetry},
  };
  return table;
}

const ErrorClass kOtherClass{{}, " Undefined Error - Stay on This Screen and Call Technical Support",
                             Choice::EndProgram};
const ErrorClass kRepeatInUse{{{kErrorDayInUse, kErrorDayInUse}}, kFileInUse,
                              Choice::AnyKeyContinues};
// A save of typed lines on a full disk: the user can make room and retry.
const ErrorClass kDiskFullWhileSaving{{{kErrorDiskFull, kErrorDiskFull}},
                                      " Disk Full - Make Room on the Disk  [A]bort/[R]etry",
                                      Choice::AbortRetry};

bool Holds(const ErrorClass& errorClass, int number) {
  for (const Range& range : errorClass.numbers) {
    if (number >= range.low && number <= range.high) return true;
  }
  return false;
}

// The in-use class as each policy has it: search has none, so 200 falls through.
ErrorClass ForPolicy(const ErrorClass& errorClass, HandlerPolicy policy) {
  if (errorClass.text != kEditDenied || policy == HandlerPolicy::Main) return errorClass;
  if (policy == HandlerPolicy::Repeat) return kRepeatInUse;
  return ErrorClass{{}, errorClass.text, errorClass.choice};
}

ErrorClass Classify(int number, HandlerPolicy policy, bool saving) {
  if (saving && Holds(kDiskFullWhileSaving, number)) return kDiskFullWhileSaving;
  for (const ErrorClass& entry : ClassTable()) {
    const ErrorClass errorClass = ForPolicy(entry, policy);
    if (Holds(errorClass, number)) return errorClass;
  }
  return kOtherClass;
}

// A number as the screens print one: a blank where a plus sign would be, the
// digits, a trailing blank.
std::string NumberText(int number) {
  // Appended, not put in front of a temporary: GCC 12 at -O3 warns falsely
  // (-Wrestrict) of a string literal added before a std::string.
  return std::string(1, number < 0 ? '-' : ' ')
      .append(std::to_string(number < 0 ? -number : number))
      .append(" ");
}

// The row under the error line, which the screen keeps free for the cause.
constexpr int kNoteRow = 3;

// `note` as one row of code-page cells: a character the code page lacks and
// any control shown as '?', cut at the screen's width, blanks to its end.
std::string NoteCells(std::string_view note) {
  std::string cells;
  for (const char32_t c : DecodeUtf8(note)) {
    if (cells.size() == Screen::kCols) break;
    const std::optional<std::uint8_t> byte = Cp437FromUnicode(c);
    cells += static_cast<char>(byte ? *byte : '?');
  }
  cells.resize(Screen::kCols, ' ');
  return cells;
}

bool IsKey(int key, char letter) { return key == letter || key == letter - 'A' + 'a'; }

std::vector<std::string> causesGotPast;
constexpr std::size_t kCausesKept = 10;

void KeepCause(const IoError& error) {
  const std::string cause = error.what();
  if (error.number() == kErrorDayInUse || cause.empty() || causesGotPast.size() >= kCausesKept ||
      std::find(causesGotPast.begin(), causesGotPast.end(), cause) != causesGotPast.end()) {
    return;
  }
  causesGotPast.push_back(cause);
}

}  // namespace

std::vector<std::string> ErrorCausesThisRun() { return causesGotPast; }

void ReleaseOwnMarker(MarkerState& marker) {
  try {
    DeleteOwnMarker(marker);
  } catch (const IoError&) {
  }
}

ErrorHandler::ErrorHandler(Console& console, HandlerPolicy policy, MarkerState* marker)
    : console_(console), policy_(policy), marker_(marker) {}

bool ErrorHandler::HandleFailure(const IoError& error) {
  try {
    const bool retry = Handle(error.number(), error.screenNote());
    KeepCause(error);
    return retry;
  } catch (FatalError& fatal) {
    fatal.cause = error.what();
    throw;
  } catch (const AbortRequested&) {
    KeepCause(error);
    throw;
  }
}

bool ErrorHandler::Handle(int number, std::string_view note) {
  Screen& screen = console_.screen;
  WaitMouseRelease(console_);
  ScreenSave save;
  SaveRect(screen, {1, 1, 24, Screen::kCols}, save);
  const ErrorClass errorClass = Classify(number, policy_, saving_);
  const bool keepsCurrentDay = errorClass.text == kDiskFullWhileSaving.text;
  const std::string line = NumberText(number) + errorClass.text;
  const bool ownPointer = policy_ != HandlerPolicy::Main;

  auto restore = [&] {
    if (ownPointer) MouseHide(console_);
    RestoreRect(screen, {1, 1, 24, Screen::kCols}, save);
    if (ownPointer) MouseShow(console_);
  };

  for (;;) {
    PlayErrorBeep(console_);
    screen.Locate(2, 1);
    screen.SetColour(31, 0);
    screen.Print(line);
    screen.SetColour(15, 0);
    if (!note.empty()) {
      screen.Locate(kNoteRow, 1);
      screen.Print(NoteCells(note));
    }
    screen.Locate(3, 1);
    const int key = WaitKey(console_);
    switch (errorClass.choice) {
      case Choice::EndProgram:
        throw FatalError{number, line, {}};
      case Choice::AnyKeyContinues:
        return false;
      case Choice::AbortRetry:
        if (IsKey(key, 'R')) {
          restore();
          return true;
        }
        if (IsKey(key, 'A')) {
          restore();
          if (policy_ == HandlerPolicy::Main && marker_ != nullptr) ReleaseOwnMarker(*marker_);
          throw AbortRequested{policy_, keepsCurrentDay};
        }
        break;  // any other key: beep and ask again
    }
  }
}

}  // namespace veltrano
