// What the benchmarks' vl.dat files share: a file of days 1..n with a line in
// slot 1 each, written whole before any benchmark reads it.
#pragma once

#include <fstream>
#include <functional>
#include <string>

#include "store/day_record.h"

namespace veltrano::bench {

// Days first..first + count - 1 in `name`, each record's slots filled by
// `fill(record, i)` for the i-th day (0-based).
inline void WriteDays(const std::string& name, DayNumber first, int count,
                      const std::function<void(DayRecord&, int)>& fill) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < count; ++i) {
    DayRecord record = DayRecord::Blank();
    record.SetDay(static_cast<DayNumber>(first + i));
    fill(record, i);
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
  }
}

// Days 1..records in `name`, "Appointment <day>" in slot 1 of each.
inline void WriteNumberedDays(const std::string& name, int records) {
  WriteDays(name, 1, records, [](DayRecord& record, int i) {
    record.At(1).Assign("Appointment " + std::to_string(i + 1));
  });
}

}  // namespace veltrano::bench
