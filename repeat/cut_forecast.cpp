// The forecast reads each chosen day as the expansion would find it now;
// another copy may still change a day before the write, so it is a warning,
// not a promise.
#include "repeat/cut_forecast.h"

#include "repeat/slot_merge.h"
#include "store/day_file.h"

namespace veltrano {

CutForecast ForecastCuts(const RepeatRule& rule, SlotIndex slot, std::string_view text,
                         int firstDay, int lastDay, DataDirectory& data) {
  CutForecast forecast;
  for (int day = firstDay; day <= lastDay; ++day) {
    if (!IsBookDay(day) || !RuleSelectsDay(rule, day)) continue;
    ++forecast.chosenDays;
    FoundRecord found = FindDayRecord(data, static_cast<DayNumber>(day));
    if (found && PutTextInFrontCuts(found.record.At(slot), text)) ++forecast.daysCut;
  }
  return forecast;
}

}  // namespace veltrano
