// Reading the common option values of velcal's commands.
#include "velcal/invocation.h"

#include <algorithm>
#include <charconv>

namespace veltrano::velcal {

DayNumber DateArgument(const Invocation& invocation, std::string_view text) {
  // Relative forms such as +3 count from the invocation's own today, so both ends of a range share
  // one reference day.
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
  // from_chars stops at the first character it can't use: "12x" yields 12 with `end` at the x, so
  // only the `end` test rejects it. An absent option reads as empty text and fails too.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < least ||
      value > most) {
    throw CommandError("--" + std::string(name) + " '" + text + "': not a whole number from " +
                       std::to_string(least) + " to " + std::to_string(most));
  }
  return value;
}

DayRange RangeOption(const Invocation& invocation, DefaultRange fallback) {
  const ParsedOptions& options = invocation.options;
  if (options.Has("to") && options.Has("days")) {
    throw CommandError("--to and --days say the same thing: give one of them");
  }
  DayRange range{fallback.first, LastFormattableDay};
  if (auto from = options.Value("from")) range.first = DateArgument(invocation, *from);
  // A typed 0 is refused; only the fallback may carry 0, which keeps the open end set above.
  const int days = options.Has("days")
                       ? NumberOption(invocation, "days", 1, LastFormattableDay - FirstFormattableDay + 1)
                       : fallback.days;
  if (auto to = options.Value("to")) {
    range.last = DateArgument(invocation, *to);
  } else if (days > 0) {
    // The first day counts: from day 10, 3 days end at 12. The sum is capped as an int before it
    // narrows to DayNumber.
    range.last = static_cast<DayNumber>(std::min<int>(range.first + days - 1, LastFormattableDay));
  }
  // --to alone can fail here, as when import starts today and --to names yesterday.
  if (range.last < range.first) throw CommandError("the range ends before it starts");
  return range;
}

}  // namespace veltrano::velcal
