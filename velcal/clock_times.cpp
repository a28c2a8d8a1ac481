// Clock times. Read strictly: one or two digits of hour, two of minute when
// there is a colon, and nothing after the am/pm but the end.
#include "velcal/clock_times.h"

#include <cctype>
#include <string>

#include "text/whole_number.h"

namespace veltrano::velcal {
namespace {

std::optional<int> Digits(std::string_view text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) return std::nullopt;
  if (text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return WholeNumber<int>(text);
}

// "am" or "pm" at the end, in any case, taken off `text`: +0 or +12 hours;
// nothing on the 24-hour clock.
enum class HalfDay { None, Morning, Afternoon };
HalfDay TakeHalfDay(std::string_view& text) {
  if (text.size() < 2) return HalfDay::None;
  std::string tail(text.substr(text.size() - 2));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (tail != "am" && tail != "pm") return HalfDay::None;
  text.remove_suffix(2);
  return tail == "am" ? HalfDay::Morning : HalfDay::Afternoon;
}

}  // namespace

std::optional<int> ParseClockTime(std::string_view text) {
  const HalfDay half = TakeHalfDay(text);
  const std::size_t colon = text.find(':');
  const auto hour = Digits(text.substr(0, colon), 1, 2);
  const auto minute = colon == std::string_view::npos ? std::optional<int>(0) : Digits(text.substr(colon + 1), 2, 2);
  if (!hour || !minute || *minute > 59) return std::nullopt;
  if (colon == std::string_view::npos && half == HalfDay::None) return std::nullopt;  // "9" alone says too little
  if (half == HalfDay::None) return *hour <= 23 ? std::optional<int>(*hour * 60 + *minute) : std::nullopt;
  if (*hour < 1 || *hour > 12) return std::nullopt;
  const int hour24 = *hour % 12 + (half == HalfDay::Afternoon ? 12 : 0);
  return hour24 * 60 + *minute;
}

}  // namespace veltrano::velcal
