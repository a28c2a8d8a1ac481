// Day numbers and date strings. The calendar makes every fourth year a leap
// year (1900 included) and counts days from 31 December 1979 (day 0).
// Invariant: FormatDate is the exact inverse of ParseDate on
// FirstFormattableDay..LastFormattableDay; everything unreadable parses to
// InvalidDayNumber and never to a wrapped 16-bit value.
#include "calendar/day_numbers.h"

#include <array>
#include <cstdint>
#include <optional>

namespace veltrano {
namespace {

// Days of a common year before the first of each month, indexed 1..12.
constexpr std::array<int, 13> kMonthStart = {0,   0,   31,  59,  90,  120, 151,
                                             181, 212, 243, 273, 304, 334};
constexpr std::string_view kWeekdayNames = "SunMonTueWedThuFriSat";
constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr std::array<std::string_view, 12> kMonthNamesInFull = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdayNamesInFull = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Reads digit positions from the front of a date text. Before each digit one
// "/" or "-" and then one "." may stand; the character taken is not tested to
// be a digit (its value is the code minus 48 in 8-bit arithmetic), so only the
// range tests of the caller reject stray characters.
class DigitReader {
 public:
  explicit DigitReader(std::string_view text) : text_(text) {}

  std::optional<std::uint8_t> Next() {
    if (AtEnd()) return std::nullopt;
    char c = text_[pos_++];
    if (c == '/' || c == '-') {
      if (AtEnd()) return std::nullopt;
      c = text_[pos_++];
    }
    if (c == '.') {
      if (AtEnd()) return std::nullopt;
      c = text_[pos_++];
    }
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) - 48);
  }

  // Two digits as 10 * first + second, in 8-bit arithmetic.
  std::optional<std::uint8_t> NextPair() {
    auto tens = Next();
    if (!tens) return std::nullopt;
    auto ones = Next();
    if (!ones) return std::nullopt;
    return static_cast<std::uint8_t>(10 * *tens + *ones);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsLeapOffset(int y) { return y % 4 == 0; }

// Number of the day `day` of `month` in year 1900 + y (a day past the end of
// its month runs on into the next one).
int DayNumberOf(int y, int month, int day) {
  const int leapsBefore = y >= 80 ? (y - 77) / 4 : (y - 80) / 4;
  const int base = (y - 80) * 365 + leapsBefore;
  const int leapDay = IsLeapOffset(y) && month >= 3 ? 1 : 0;
  return base + kMonthStart[month] + day + leapDay;
}

// A two-digit year alone means 1900..1999; any character after it asks for
// two more digits and a full year.
std::optional<int> ReadYear(DigitReader& reader) {
  auto yy = reader.NextPair();
  if (!yy) return std::nullopt;
  if (reader.AtEnd()) return 1900 + *yy;
  auto tens = reader.Next();
  if (!tens) return std::nullopt;
  auto ones = reader.Next();
  if (!ones) return std::nullopt;
  return 100 * *yy + 10 * *tens + *ones;
}

std::string Pad2(int value) { return std::string(value < 10 ? "0" : "").append(std::to_string(value)); }

std::string NamePiece(std::string_view names, int value, int count) {
  const int index = value & 0xFF;
  if (index < 1 || index > count) return {};
  return std::string(names.substr(3 * (index - 1), 3));
}

}  // namespace

DayNumber ParseDate(std::string_view text) {
  DigitReader reader(text);
  auto month = reader.NextPair();
  if (!month || *month < 1 || *month > 12) return InvalidDayNumber;
  auto day = reader.NextPair();
  if (!day || *day < 1 || *day > 31) return InvalidDayNumber;
  auto year = ReadYear(reader);
  // The range test applies to two-digit years too: stray characters read as
  // digits could otherwise make years past 2065 whose numbers wrap around.
  if (!year || *year < kFirstBookYear || *year > kLastBookYear) return InvalidDayNumber;
  return static_cast<DayNumber>(DayNumberOf(*year - 1900, *month, *day));
}

CalendarDate CalendarDateOf(int n) {
  const int s = n >= 0 ? 1 : -1;
  const int q = (n + 1401) / 1461;
  const int y = (n - s - q) / 365 + (n > 0 ? 80 : 79);
  const int k = n > 0 ? 77 : 80;
  const int lastDayOfYearBefore = (y - 80) * 365 + (y - k) / 4;
  const int dayOfYear = n - lastDayOfYearBefore;
  if (dayOfYear == 0) return {12, 31, 1900 + y - 1};

  const int leap = IsLeapOffset(y) ? 1 : 0;
  int month = 12;
  while (kMonthStart[month] + 1 + (month >= 3 ? leap : 0) > dayOfYear) --month;
  const int day = dayOfYear - kMonthStart[month] - (month >= 3 ? leap : 0);
  return {month, day, 1900 + y};
}

DayNumber DayOfCivilDate(int year, int month, int day) {
  if (year < kFirstBookYear || year > kLastBookYear || day < 1 || day > DaysInMonth(year, month)) {
    return InvalidDayNumber;
  }
  const int number = DayNumberOf(year - 1900, month, day);
  if (number < FirstFormattableDay || number > LastFormattableDay) return InvalidDayNumber;
  return static_cast<DayNumber>(number);
}

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  const int next = month == 12 ? 365 : kMonthStart[month + 1];
  return next - kMonthStart[month] + (month == 2 && IsLeapOffset(year - 1900) ? 1 : 0);
}

int DayCountOfDate(int year, int month, int day) {
  const int monthsSinceJanuary = month - 1;
  const int yearsOn = monthsSinceJanuary >= 0 ? monthsSinceJanuary / 12 : (monthsSinceJanuary - 11) / 12;
  return DayNumberOf(year + yearsOn - 1900, monthsSinceJanuary - 12 * yearsOn + 1, day);
}

std::string FormatDate(int n) {
  if (n < FirstFormattableDay || n > LastFormattableDay) return std::string(10, '%');
  const CalendarDate date = CalendarDateOf(n);
  return Pad2(date.month) + "-" + Pad2(date.day) + "-" + std::to_string(date.year);
}

std::string IsoDate(int n) {
  const CalendarDate date = CalendarDateOf(n);
  return std::to_string(date.year) + "-" + Pad2(date.month) + "-" + Pad2(date.day);
}

std::string BookDaysText() {
  return IsoDate(FirstFormattableDay) + " .. " + IsoDate(LastFormattableDay) + ", not " + IsoDate(EmptiedRecordDay);
}

int WeekdayOf(int day) {
  int remainder = (day + 1) % 7;
  if (remainder < 0) remainder += 7;
  return remainder + 1;
}

int WeekdayOfDate(std::string_view text) { return WeekdayOf(ParseDate(text)); }

std::string WeekdayName(int weekday) { return NamePiece(kWeekdayNames, weekday, 7); }

std::string MonthName(int month) { return NamePiece(kMonthNames, month, 12); }

std::string_view MonthNameInFull(int month) {
  return month >= 1 && month <= 12 ? kMonthNamesInFull[month - 1] : std::string_view{};
}

std::string_view WeekdayNameInFull(int weekday) {
  return weekday >= 1 && weekday <= 7 ? kWeekdayNamesInFull[weekday - 1] : std::string_view{};
}

}  // namespace veltrano
