// The status-row date texts. Both today's text and the appointment date text
// come from a "mm-dd-yyyy" text, so one builder serves both.
#include "session/date_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "calendar/day_numbers.h"
#include "text/upper_case.h"

namespace veltrano {

std::string DateText(std::string_view date) {
  std::string text(date);
  text.resize(10, ' ');  // a short text yields blanks, never an out-of-range cut
  const int month = std::atoi(text.substr(0, 2).c_str());
  std::string weekday = WeekdayName(WeekdayOfDate(text));
  UpperCase(weekday);
  return weekday + "  " + MonthName(month) + ". " + text.substr(3, 2) + ", " +
         text.substr(6, 4);
}

DayNumber DayShownForToday(std::string_view today) {
  const DayNumber day = ParseDate(today);
  if (day != InvalidDayNumber) return std::clamp(day, FirstFormattableDay, LastFormattableDay);
  const std::string year(today.substr(std::min<std::size_t>(6, today.size())));
  return std::atoi(year.c_str()) < 1900 ? FirstFormattableDay : LastFormattableDay;
}

std::string MachineDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

}  // namespace veltrano
