// Command-line dates. Both written forms are read strictly (two-digit month
// and day, four-digit year, the separators where they belong) and checked to
// name a real day of the month: 02-30-2026 is refused, not run on into March.
#include "velcal/command_dates.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "ical/calendar_reader.h"

namespace veltrano::velcal {
namespace {

// Turns typed dates into day numbers and day numbers into ISO text, giving nothing for input that
// names no usable day. ParseCommandDate handles the words and signed offsets and leaves the rest
// to WrittenDate, which checks the shape before DayOf checks the calendar. Only CurrentLocalNow
// reads the clock; the parser is handed today, so a pinned clock gives repeatable results.
std::optional<int> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Needed besides Number, because from_chars accepts a leading minus sign.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<DayNumber> DayOf(int year, int month, int day) {
  const DayNumber number = ical::DayOfCivilDate(year, month, day);
  if (number == InvalidDayNumber) return std::nullopt;
  return number;
}

// "YYYY-MM-DD" or "MM-DD-YYYY".
std::optional<DayNumber> WrittenDate(std::string_view text) {
  // The fixed length makes every index and substr below valid.
  if (text.size() != 10) return std::nullopt;
  if (text[4] == '-' && text[7] == '-' && AllDigits(text.substr(0, 4)) &&
      AllDigits(text.substr(5, 2)) && AllDigits(text.substr(8, 2))) {
    return DayOf(*Number(text.substr(0, 4)), *Number(text.substr(5, 2)),
                 *Number(text.substr(8, 2)));
  }
  if (text[2] == '-' && text[5] == '-' && AllDigits(text.substr(0, 2)) &&
      AllDigits(text.substr(3, 2)) && AllDigits(text.substr(6, 4))) {
    return DayOf(*Number(text.substr(6, 4)), *Number(text.substr(0, 2)),
                 *Number(text.substr(3, 2)));
  }
  return std::nullopt;
}

std::optional<DayNumber> Offset(DayNumber today, std::string_view text) {
  const bool back = text[0] == '-';
  text.remove_prefix(1);
  // Six digits at most always fit an int, so Number cannot come back empty here.
  if (!AllDigits(text) || text.size() > 6) return std::nullopt;
  const int day = today + (back ? -*Number(text) : *Number(text));
  // Checked while still an int, before the cast to DayNumber could change an out-of-range value.
  if (day < FirstFormattableDay || day > LastFormattableDay) return std::nullopt;
  return static_cast<DayNumber>(day);
}

}  // namespace

LocalNow CurrentLocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const auto today = DayOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return {today.value_or(InvalidDayNumber), local.tm_hour * 60 + local.tm_min};
}

std::optional<DayNumber> ParseCommandDate(std::string_view text, DayNumber today) {
  if (text == "today") return today;
  // Going through Offset applies the range check, so tomorrow is refused on the last day that can
  // be shown.
  if (text == "tomorrow") return Offset(today, "+1");
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) return Offset(today, text);
  return WrittenDate(text);
}

std::string IsoDate(DayNumber day) {
  const CalendarDate date = CalendarDateOf(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

}  // namespace veltrano::velcal
