// velcal remind's cost of following the book, over 20,000 days of 10
// appointments (87 MB), after another copy saved today's record:
// - the reminder's round: the window read through the store's index, the
//   plan made, against the plain way of a watcher without the index, one
//   pass of the whole file;
// - a day of 1,000 saves by another copy, each followed by a round, with the
//   memory the process holds after it against before it (resident KB) and
//   what the plan remembers.
// Bytes read are the round's own: the other copy's save is left out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_files.h"
#include "bench/read_counters.h"
#include "store/day_file.h"
#include "store/record_scan.h"
#include "velcal/remind_book.h"
#include "velcal/remind_plan.h"

namespace veltrano::bench {
namespace {

namespace fs = std::filesystem;
using velcal::Seconds;

constexpr int kDays = 20000;
constexpr DayNumber kFirstDay = 9000;  // 08-21-2004
constexpr DayNumber kToday = kFirstDay + kDays / 2;
constexpr Seconds kBefore = 10 * 60;

const fs::path& Book() {
  static const fs::path path = [] {
    const fs::path directory =
        fs::temp_directory_path() / ("remind-bench-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    WriteDays((directory / "vl.dat").string(), kFirstDay, kDays, [](DayRecord& record, int i) {
      for (int k = 0; k < 10; ++k) {
        record.At(1 + 6 * k).Assign("MEETING " + std::to_string(i) + ", ROOM " + std::to_string(k));
      }
    });
    return directory;
  }();
  return path;
}

// Another copy's save of today's 12:00 slot.
void SaveToday(DataDirectory& other, int n) {
  UpdateDayRecord(other, kToday, [n](DayRecord& record) {
    record.At(21).Assign("LUNCH " + std::to_string(n));
  });
}

Seconds Noon() { return velcal::SlotStartTime(kToday, 21) - 30 * 60; }

// The round remind makes when the book changed.
std::size_t RemindRound(DataDirectory& data, velcal::RemindPlan& plan, Seconds now) {
  const velcal::BookReading reading =
      velcal::ReadAppointments(data, plan.WindowAt(now),
                               [&](const velcal::Appointment& a) { return plan.Announced(a); });
  return plan.At(now, reading.appointments).announce.size() + reading.appointments.size();
}

// What a timed loop's own part read, the writer's part left out.
class OwnReads {
 public:
  explicit OwnReads(benchmark::State& state) : state_(state) {}
  ~OwnReads() {
    state_.counters["bytes_read"] = benchmark::Counter(bytes_, benchmark::Counter::kAvgIterations);
    state_.counters["read_calls"] = benchmark::Counter(calls_, benchmark::Counter::kAvgIterations);
  }
  template <class Work>
  void Count(Work&& work) {
    const ReadTotals before = ReadSoFar();
    work();
    const ReadTotals after = ReadSoFar();
    bytes_ += after.bytes - before.bytes;
    calls_ += after.calls - before.calls;
  }

 private:
  benchmark::State& state_;
  double bytes_ = 0;
  double calls_ = 0;
};

void BM_RemindRoundAfterASave(benchmark::State& state) {
  DataDirectory data(Book().string());
  DataDirectory other(Book().string());
  velcal::RemindPlan plan(Noon(), kBefore);
  RemindRound(data, plan, Noon());
  OwnReads reads(state);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SaveToday(other, ++n);
    state.ResumeTiming();
    reads.Count([&] { benchmark::DoNotOptimize(RemindRound(data, plan, Noon())); });
  }
}

void BM_PlainPassAfterASave(benchmark::State& state) {
  DataDirectory data(Book().string());
  DataDirectory other(Book().string());
  OwnReads reads(state);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SaveToday(other, ++n);
    state.ResumeTiming();
    reads.Count([&] {
      int filled = 0;
      ScanDayRecords(data, [&](int, const DayRecord& record) {
        if (record.Day() == kToday) filled += record.At(21).IsFilled();
        return true;
      });
      benchmark::DoNotOptimize(filled);
    });
  }
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_RemindADayOfAThousandSaves(benchmark::State& state) {
  DataDirectory data(Book().string());
  DataDirectory other(Book().string());
  velcal::RemindPlan plan(Noon(), kBefore);
  RemindRound(data, plan, Noon());
  const long before = ResidentKilobytes();
  int n = 0;
  for (auto _ : state) {
    // Saves spread over a day, the clock going on with them.
    for (int save = 0; save < 1000; ++save) {
      SaveToday(other, ++n);
      benchmark::DoNotOptimize(RemindRound(data, plan, Noon() + save * 86));
    }
  }
  state.counters["resident_kb_growth"] = static_cast<double>(ResidentKilobytes() - before);
  state.counters["remembered"] = static_cast<double>(plan.RememberedCount());
}

BENCHMARK(BM_RemindRoundAfterASave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPassAfterASave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemindADayOfAThousandSaves)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace veltrano::bench
