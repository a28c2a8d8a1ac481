// The adding machine's arithmetic, without a screen: a total combined with
// each number strictly from left to right, under the operator typed before it.
// Invariant: a division by zero leaves a total of 0 (flagged, so the total
// shows as infinity), from which the next operator goes on; an overflowed
// total is kept as it is, so a later operator may bring it back in range.
#pragma once

namespace veltrano {

// The single-precision value nearest to 99,900,000,000: a total above it (or
// no number at all) has overflowed.
inline constexpr double kOverflowLimit = 99'899'998'208.0;

// The operators a number ends with: '+', '-', '*', '/', and '=' (or Enter).
class RunningTotal {
 public:
  // Takes the next number and the operator it was ended with. True while the
  // calculation goes on (the operator waits for the next number); false once
  // it has ended: "=" after a later number, or the number after a first one
  // ended with "=" (that number is not used).
  bool Take(double number, char typed);

  double Value() const { return total_; }
  // The number just taken divided by zero.
  bool DividedByZero() const { return dividedByZero_; }
  // An undefined total (an overflowed one multiplied by 0, say) counts as overflowed.
  bool Overflowed() const { return !(total_ <= kOverflowLimit); }

 private:
  void Apply(double number);

  double total_ = 0;
  char pending_ = '=';
  bool started_ = false;
  bool dividedByZero_ = false;
};

}  // namespace veltrano
