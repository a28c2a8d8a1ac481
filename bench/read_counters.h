// What a benchmark's timed loop reads, from the kernel's own counts for this
// process (/proc/self/io): on a network drive every byte read is waiting, so the
// benchmarks report bytes and read calls beside the time, and write calls.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace veltrano::bench {

struct ReadTotals {
  double bytes = 0;
  double calls = 0;
  double writeCalls = 0;
};

// This process's bytes read and read calls so far.
inline ReadTotals ReadSoFar() {
  ReadTotals totals;
  std::ifstream io("/proc/self/io");
  std::string key;
  double value;
  while (io >> key >> value) {
    if (key == "rchar:") totals.bytes = value;
    if (key == "syscr:") totals.calls = value;
    if (key == "syscw:") totals.writeCalls = value;
  }
  return totals;
}

// Counts what the timed loop reads, per iteration; reading /proc/self/io itself
// costs a few hundred bytes in all: negligible.
class ReadCounter {
 public:
  explicit ReadCounter(benchmark::State& state) : state_(state), before_(ReadSoFar()) {}
  ~ReadCounter() {
    const ReadTotals after = ReadSoFar();
    state_.counters["bytes_read"] =
        benchmark::Counter(after.bytes - before_.bytes, benchmark::Counter::kAvgIterations);
    state_.counters["read_calls"] =
        benchmark::Counter(after.calls - before_.calls, benchmark::Counter::kAvgIterations);
    // Writes of any kind (pwrite, pwritev): a save's own and vl.idx's.
    state_.counters["write_calls"] =
        benchmark::Counter(after.writeCalls - before_.writeCalls, benchmark::Counter::kAvgIterations);
  }
  ReadCounter(const ReadCounter&) = delete;
  ReadCounter& operator=(const ReadCounter&) = delete;

 private:
  benchmark::State& state_;
  ReadTotals before_;
};

}  // namespace veltrano::bench
