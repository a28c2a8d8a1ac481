// Picture formatting. The digits come from std::to_chars, which rounds the
// binary value to the nearest two-decimal text, so the same value always reads
// the same on the screen and on the tape.
#include "calculator/number_pictures.h"

#include <charconv>
#include <cmath>

namespace veltrano {
namespace {

constexpr int kDecimals = 2;
constexpr int kPointAndDecimals = 1 + kDecimals;

// The value in fixed notation with two decimals; a zero never shows a sign.
std::string FixedText(double value) {
  char digits[400];  // the widest double in fixed notation has 309 digits before the point
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals);
  std::string text(digits, result.ptr);
  if (text == "-0.00") text.erase(0, 1);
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
