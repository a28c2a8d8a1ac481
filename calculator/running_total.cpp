// The running total: one table of operations, division by zero apart.
#include "calculator/running_total.h"

namespace veltrano {
namespace {

// Take stores the first number, then has Apply combine each later one under the operator kept from
// the call before, so 2 + 3 * 4 = gives 20, not 14.
struct Operation {
  char symbol;
  double (*apply)(double total, double number);
};

constexpr Operation kOperations[] = {
    {'+', [](double total, double number) { return total + number; }},
    {'-', [](double total, double number) { return total - number; }},
    {'*', [](double total, double number) { return total * number; }},
    {'/', [](double total, double number) { return total / number; }},
};

}  // namespace

bool RunningTotal::Take(double number, char typed) {
  dividedByZero_ = false;
  if (!started_) {
    started_ = true;
    total_ = number;
    pending_ = typed;
    return true;
  }
  if (pending_ == '=') return false;
  Apply(number);
  // pending_ keeps its old operator here and started_ stays set, so a further Take would carry on
  // from this total.
  if (typed == '=') return false;
  pending_ = typed;
  return true;
}

void RunningTotal::Apply(double number) {
  // Comes before the table, whose '/' would give infinity or NaN; -0.0 matches too.
  if (pending_ == '/' && number == 0) {
    total_ = 0;
    dividedByZero_ = true;
    return;
  }
  for (const Operation& operation : kOperations) {
    if (operation.symbol == pending_) total_ = operation.apply(total_, number);
  }
}

}  // namespace veltrano
