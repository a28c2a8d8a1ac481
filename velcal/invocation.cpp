// Reading the common option values of velcal's commands.
#include "velcal/invocation.h"

#include <charconv>

namespace veltrano::velcal {

DayNumber DateArgument(const Invocation& invocation, std::string_view text) {
  const auto day = ParseCommandDate(text, invocation.now.today);
  if (!day) {
    throw CommandError("'" + std::string(text) +
                       "' is not a date from 1900-01-01 to 2065-11-17 (YYYY-MM-DD, MM-DD-YYYY, "
                       "today, tomorrow, +N or -N)");
  }
  return *day;
}

int NumberOption(const Invocation& invocation, std::string_view name, int least, int most) {
  const std::string text = invocation.options.Value(name).value_or("");
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < least ||
      value > most) {
    throw CommandError("--" + std::string(name) + " '" + text + "': not a whole number from " +
                       std::to_string(least) + " to " + std::to_string(most));
  }
  return value;
}

DayRange RangeOption(const Invocation& invocation, DayRange fallback) {
  const ParsedOptions& options = invocation.options;
  if (options.Has("to") && options.Has("days")) {
    throw CommandError("--to and --days say the same thing: give one of them");
  }
  DayRange range = fallback;
  if (auto from = options.Value("from")) {
    range.first = DateArgument(invocation, *from);
    if (!options.Has("to") && !options.Has("days") && fallback.last == fallback.first) {
      range.last = range.first;  // one day asked for, one day shown
    }
  }
  if (auto to = options.Value("to")) range.last = DateArgument(invocation, *to);
  if (options.Has("days")) {
    const int days = NumberOption(invocation, "days", 1, LastFormattableDay - FirstFormattableDay + 1);
    range.last = static_cast<DayNumber>(std::min<int>(range.first + days - 1, LastFormattableDay));
  }
  if (range.last < range.first) throw CommandError("the range ends before it starts");
  return range;
}

}  // namespace veltrano::velcal
