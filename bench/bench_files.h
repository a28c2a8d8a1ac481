// What the benchmarks' vl.dat files share: a file of days 1..n with a line in
// slot 1 each, written whole before any benchmark reads it.
#pragma once

#include <fstream>
#include <string>

#include "store/day_record.h"

namespace veltrano::bench {

// Days 1..records in `name`, "Appointment <day>" in slot 1 of each.
inline void WriteNumberedDays(const std::string& name, int records) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  for (int day = 1; day <= records; ++day) {
    DayRecord record = DayRecord::Blank();
    record.SetDay(static_cast<DayNumber>(day));
    record.At(1).Assign("Appointment " + std::to_string(day));
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
  }
}

}  // namespace veltrano::bench
