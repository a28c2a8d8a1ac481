// Benchmark of FindDayRecord on files of 1,000 and 20,000 records: a hit on the
// middle record and a miss that reads the whole file, with the bytes and read
// calls each lookup costs (from /proc/self/io), since on a network drive every
// byte read is waiting.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "store/day_file.h"

namespace veltrano {
namespace {

// A temporary directory with one vl.dat per size, removed at exit.
class BenchFiles {
 public:
  BenchFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
  }
  ~BenchFiles() {
    std::error_code ignored;
    if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
  }

  // A file of days 1..records, each with a line in slot 1.
  std::string FileOf(int records) {
    auto& name = files_[records];
    if (!name.empty()) return name;
    name = (directory_ / ("vl" + std::to_string(records) + ".dat")).string();
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    for (int day = 1; day <= records; ++day) {
      DayRecord record = DayRecord::Blank();
      record.SetDay(static_cast<DayNumber>(day));
      record.At(1).Assign("Appointment " + std::to_string(day));
      out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return name;
  }

 private:
  std::filesystem::path directory_;
  std::map<int, std::string> files_;
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

struct ReadTotals {
  double bytes = 0;
  double calls = 0;
};

// This process's bytes read and read calls so far.
ReadTotals ReadSoFar() {
  ReadTotals totals;
  std::ifstream io("/proc/self/io");
  std::string key;
  double value;
  while (io >> key >> value) {
    if (key == "rchar:") totals.bytes = value;
    if (key == "syscr:") totals.calls = value;
  }
  return totals;
}

void Lookup(benchmark::State& state, DayNumber day) {
  const std::string file = Files().FileOf(static_cast<int>(state.range(0)));
  DayRecord record;
  const ReadTotals before = ReadSoFar();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindDayRecord(file, day, record));
  }
  const ReadTotals after = ReadSoFar();
  // The reading of /proc/self/io itself is a few hundred bytes: negligible.
  state.counters["bytes_read"] =
      benchmark::Counter(after.bytes - before.bytes, benchmark::Counter::kAvgIterations);
  state.counters["read_calls"] =
      benchmark::Counter(after.calls - before.calls, benchmark::Counter::kAvgIterations);
}

void BM_FindDayRecordHit(benchmark::State& state) {
  Lookup(state, static_cast<DayNumber>(state.range(0) / 2));
}

void BM_FindDayRecordMiss(benchmark::State& state) { Lookup(state, -1); }

BENCHMARK(BM_FindDayRecordHit)->Arg(1000)->Arg(20000);
BENCHMARK(BM_FindDayRecordMiss)->Arg(1000)->Arg(20000);

}  // namespace
}  // namespace veltrano
