// The session's calculator fields to RunCalculator. The callers save and restore the whole screen.
#include "calculator/calculator_command.h"

#include "calculator/calculator.h"

namespace veltrano {

void OpenCalculator(CalculatorFields calculator, int top, int left, int foreground,
                    int background) {
  RunCalculator(calculator.console, CalculatorPlacement{top, left, foreground, background},
                calculator.printerPath, calculator.data.path(), calculator.printFormat);
}

}  // namespace veltrano
