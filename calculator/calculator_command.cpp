// ProgramState to RunCalculator. The callers save and restore the whole screen.
#include "calculator/calculator_command.h"

#include "calculator/calculator.h"

namespace veltrano {

void OpenCalculator(ProgramState& state, int top, int left, int foreground, int background) {
  RunCalculator(state.console, CalculatorPlacement{top, left, foreground, background},
                state.printerPath, state.data.path());
}

}  // namespace veltrano
