// The calculator's number entry: a 13-cell field on one row in which digits
// and a point are typed and edited, ended by an operator key, "=", Enter, Esc
// or F7. The field's text lives on the screen and is read back from its cells
// after every key.
// Invariant: the entry never returns with a value above kEntryLimit in the
// field; the ending key is refused (with the tune) until the number is smaller.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace veltrano {

inline constexpr int kFieldWidth = 13;
inline constexpr double kEntryLimit = 10'000'000'000.0;
// Played when a number is refused and when a total overflows.
inline constexpr const char* kRefusalTune = "L16N40N36";

// The ending codes.
inline constexpr int kEndPlus = 1;
inline constexpr int kEndMinus = 2;
inline constexpr int kEndTimes = 3;
inline constexpr int kEndDivide = 4;
inline constexpr int kEndEquals = 5;
inline constexpr int kEndPrinter = 7;  // F7
inline constexpr int kEndEnter = 13;
inline constexpr int kEndEsc = 27;

struct NumberEntry {
  int code = 0;      // the ending code
  std::string text;  // the field's 13 characters as they stand on the screen
  int column = 0;    // the cursor's column when the entry ended
};

// Takes one number in the field at `row` from `column` on, drawn in `attribute`.
// The cursor is left in the shape of the last editing mode (block for insert).
NumberEntry EnterNumber(Console& console, int attribute, int row, int column);

// The value of a field's text: blanks are skipped, digits with at most one
// point are taken, reading stops at any other character; a blank text is 0.
double FieldValue(std::string_view text);

}  // namespace veltrano
