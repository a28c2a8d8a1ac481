// The calculator's number pictures: a value rounded to two decimals and
// right-aligned in a fixed width with a given number of places before the
// point (a minus sign takes one of them).
// Invariant: the result is exactly the picture's width, or, for a value too
// wide for it, the value written in full with "%" in front; a value that is no
// number at all (infinite, undefined) fills the picture with "%".
#pragma once

#include <string>

namespace veltrano {

// "##########.##": a number just entered, on the screen and on the tape.
inline constexpr int kEntryPlaces = 10;
// "###########.##": a total (on the tape followed by " *").
inline constexpr int kTotalPlaces = 11;

std::string FormatPicture(double value, int placesBeforePoint);

}  // namespace veltrano
