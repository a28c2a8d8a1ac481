// Reading the common option values of velcal's commands.
#include "velcal/invocation.h"

#include <algorithm>

#include "text/quoted_input.h"
#include "text/whole_number.h"

namespace veltrano::velcal {

// Turns the text of options and operands into checked values for the commands. A range starts from
// a fallback that --from, then one end option, can override, and the dates in it go through the
// same reader as a lone date operand, with today taken from the invocation. Input that is refused
// ends in a CommandError, so a caller gets a usable value or none.
DayNumber DateArgument(const Invocation& invocation, std::string_view text) {
  DateReading reading = ReadCommandDate(text, invocation.now.today);
  if (!reading.day) throw CommandError(std::move(reading.failure));
  return *reading.day;
}

int NumberOption(const Invocation& invocation, std::string_view name, int least, int most) {
  const std::string text = invocation.options.Value(name).value_or("");
  const std::optional<int> value = WholeNumber<int>(text);
  if (!value || *value < least || *value > most) {
    throw CommandError("--" + std::string(name) + " " + Quoted(text) + ": not a whole number from " +
                       std::to_string(least) + " to " + std::to_string(most));
  }
  return *value;
}

namespace {

// --to, --days, --week and --month each say where the range ends: at most one.
void RefuseTwoEnds(const ParsedOptions& options) {
  // --from is not counted: it sets the start and combines with each of these.
  constexpr std::string_view kEnds[] = {"to", "days", "week", "month"};
  int given = 0;
  for (std::string_view end : kEnds) given += options.Has(end) ? 1 : 0;
  if (given > 1) throw CommandError("give only one of --to, --days, --week and --month");
}

}  // namespace

DayRange RangeOption(const Invocation& invocation, DefaultRange fallback) {
  const ParsedOptions& options = invocation.options;
  RefuseTwoEnds(options);
  DayRange range{fallback.first, LastFormattableDay};
  // Must come before --week and --month, which take the period around this day.
  if (auto from = options.Value("from")) range.first = DateArgument(invocation, *from);
  // The week or the month that holds the first day, whole.
  if (options.Has("week")) return WeekOf(range.first);
  if (options.Has("month")) return MonthOf(range.first);
  const int days = options.Has("days")
                       ? NumberOption(invocation, "days", 1, LastFormattableDay - FirstFormattableDay + 1)
                       : fallback.days;
  if (auto to = options.Value("to")) {
    range.last = DateArgument(invocation, *to);
  } else if (days > 0) {
    // Both ends count, so 7 days from day 100 end at day 106. The sum is clamped as an int before
    // it is narrowed to DayNumber.
    range.last = static_cast<DayNumber>(std::min<int>(range.first + days - 1, LastFormattableDay));
  }
  // A --to equal to the first day passes, as a range of one day.
  if (range.last < range.first) throw CommandError("the range ends before it starts");
  return range;
}

}  // namespace veltrano::velcal
