// Picture formatting. A double holds 15 significant decimal digits for sure;
// the digits past them are binary noise (2.675 as typed is 2.67499999...). So
// the value is first written to 15 significant digits, which gives back the
// decimal as typed or as an adding machine would have summed it, and that text
// is rounded to two decimals half away from zero: the same value always reads
// the same on the screen and on the tape, and 0.125 shows as 0.13.
#include "calculator/number_pictures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace veltrano {
namespace {

constexpr int kDecimals = 2;
constexpr int kPointAndDecimals = 1 + kDecimals;
constexpr int kSignificantDigits = 15;

// Digits before the point of `magnitude` written to 15 significant digits (at least 1).
int WholeDigits(double magnitude) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, magnitude,
                                    std::chars_format::scientific, kSignificantDigits - 1);
  const char* exponent = std::find(text, result.ptr, 'e') + 1;
  if (*exponent == '+') ++exponent;  // from_chars takes a minus sign only
  int power = 0;
  std::from_chars(exponent, result.ptr, power);
  return std::max(1, power + 1);
}

// Adds one unit of the last digit to a text of digits and one point.
void AddOneInLastPlace(std::string& text) {
  for (auto digit = text.rbegin(); digit != text.rend(); ++digit) {
    if (*digit == '.') continue;
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  text.insert(text.begin(), '1');
}

// The value in fixed notation with two decimals, rounded half away from zero;
// a zero never shows a sign.
std::string FixedText(double value) {
  const double magnitude = std::fabs(value);
  const int decimals = std::max(kDecimals + 1, kSignificantDigits - WholeDigits(magnitude));
  char digits[400];  // the widest double in fixed notation has 309 digits before the point
  const auto result = std::to_chars(digits, digits + sizeof digits, magnitude,
                                    std::chars_format::fixed, decimals);
  std::string text(digits, result.ptr);
  const std::size_t kept = text.find('.') + 1 + kDecimals;
  const bool roundUp = text[kept] >= '5';
  text.resize(kept);
  if (roundUp) AddOneInLastPlace(text);
  if (value < 0 && text.find_first_not_of("0.") != std::string::npos) return std::string("-").append(text);
  return text;
}

}  // namespace

std::string FormatPicture(double value, int placesBeforePoint) {
  const std::size_t width = static_cast<std::size_t>(placesBeforePoint + kPointAndDecimals);
  if (!std::isfinite(value)) return std::string(width, '%');
  const std::string text = FixedText(value);
  if (text.size() > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace veltrano
