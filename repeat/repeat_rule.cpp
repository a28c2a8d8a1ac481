// The lists are built from small tables; the rule of an entry follows from its
// place in the list (seven groups of five weekday entries, then the 31 days).
#include "repeat/repeat_rule.h"

#include <cstdio>

#include "store/slot_times.h"

namespace veltrano {
namespace {

constexpr int kWeekdayGroups = 7;
constexpr int kGroupSize = 5;  // 1st..4th, then Every
constexpr int kWeekdayEntries = kWeekdayGroups * kGroupSize;
constexpr int kDaysInWindow = 7;

// The groups run MON..SUN; their WeekdayOf numbers.
constexpr const char* kGroupNames[kWeekdayGroups] = {"MON", "TUE", "WED", "THU",
                                                     "FRI", "SAT", "SUN"};
constexpr int kGroupWeekdays[kWeekdayGroups] = {2, 3, 4, 5, 6, 7, 1};
constexpr const char* kOrdinals[kGroupSize - 1] = {"1st", "2nd", "3rd", "4th"};

// Only 1, 2 and 3 take their own endings; 21, 22, 23 and 31 take "th" like the rest.
std::string DaySuffix(int day) {
  static const char* const kFirstThree[] = {"st", "nd", "rd"};
  return day <= 3 ? kFirstThree[day - 1] : "th";
}

std::string RightAligned(const std::string& text, int width) {
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::vector<std::string> FrequencyEntries() {
  std::vector<std::string> entries;
  for (const char* name : kGroupNames) {
    for (const char* ordinal : kOrdinals) entries.push_back(std::string("    ") + ordinal + ' ' + name + ' ');
    entries.push_back(std::string("  Every ") + name + ' ');
  }
  for (int day = 1; day <= 31; ++day) {
    entries.push_back(RightAligned("Every " + std::to_string(day) + DaySuffix(day), 11) + ' ');
  }
  return entries;
}

std::vector<std::string> TimeEntries() {
  std::vector<std::string> entries;
  for (int k = 1; k <= kTimeCount; ++k) {
    const int minutes = SlotStartMinute(k);
    const int hour24 = minutes / 60;
    const int hour12 = hour24 > 12 ? hour24 - 12 : hour24;
    char text[16];
    std::snprintf(text, sizeof text, " %2d:%02d %s ", hour12, minutes % 60, hour24 >= 12 ? "pm" : "am");
    entries.emplace_back(text);
  }
  return entries;
}

RepeatRule RuleForFrequency(int index) {
  RepeatRule rule;
  if (index > kWeekdayEntries) {
    rule.kind = RepeatRule::Kind::EveryNthDay;
    rule.dayOfMonth = index - kWeekdayEntries;
    return rule;
  }
  const int place = (index - 1) % kGroupSize;
  rule.weekday = kGroupWeekdays[(index - 1) / kGroupSize];
  rule.kind = place == kGroupSize - 1 ? RepeatRule::Kind::EveryWeekday : RepeatRule::Kind::NthWeekday;
  rule.ordinal = place + 1;
  return rule;
}

bool RuleSelects(const RepeatRule& rule, int weekday, int dayOfMonth) {
  switch (rule.kind) {
    case RepeatRule::Kind::NthWeekday:
      // A window of seven days holds each weekday once; there is no fifth one.
      return weekday == rule.weekday && (dayOfMonth - 1) / kDaysInWindow + 1 == rule.ordinal;
    case RepeatRule::Kind::EveryWeekday:
      return weekday == rule.weekday;
    case RepeatRule::Kind::EveryNthDay:
      return dayOfMonth == rule.dayOfMonth;
  }
  return false;
}

bool RuleSelectsDay(const RepeatRule& rule, int day) {
  return RuleSelects(rule, WeekdayOf(day), CalendarDateOf(day).day);
}

}  // namespace veltrano
