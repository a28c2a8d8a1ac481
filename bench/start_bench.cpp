// Benchmarks of what starting a program costs on a vl.dat of 20,000 days
// (87 MB), each against its floor in the same run:
// - veltrano from its start to the first full main screen (the title screen
//   and a key between), through its curses backend in a pseudo-terminal,
//   against the trivial full-screen program's start to its first screen;
//   the time is the program's own on a CPU (the kernel's count);
// - velcal agenda for one day and velcal next, whole processes, against
//   /bin/true; the time is the wall clock from the start to the exit;
// - velcal search over one line a day and over ten, against grep -c over the
//   same lines in a plain file;
// - a one-day export through velcal, which hands it over to velcal-calendar,
//   against velcal-calendar run directly: what the hand-over costs.
// Each reports the bytes and read calls of the started program (from
// /proc/<pid>/io), and the size of vl.idx. The directory's vl.idx is made by a
// first run, as the first start after an upgrade makes it; a run with it taken
// away each time shows the full pass it saves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/child_run.h"
#include "bench/pty_program.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kAnswered{3};
constexpr milliseconds kStarted{300};
constexpr milliseconds kLimit{5000};

const testing::ScratchDirectory& Book() {
  static const testing::ScratchDirectory directory{"veltrano-start"};
  static const bool made = [] {
    bench::WriteNumberedDays((directory.path() / "vl.dat").string(), 20000);
    return true;
  }();
  (void)made;
  return directory;
}

std::string BookPath() { return Book().path().string(); }
fs::path IndexPath() { return Book().path() / "vl.idx"; }

void Report(benchmark::State& state, double bytes, double calls) {
  state.counters["bytes_read"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
  state.counters["read_calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
  std::error_code none;
  const auto size = fs::file_size(IndexPath(), none);
  state.counters["index_bytes"] = none ? 0.0 : static_cast<double>(size);
}

// A process per iteration; `withoutIndex`: vl.idx removed before each.
void Processes(benchmark::State& state, const std::vector<std::string>& argv, bool withoutIndex = false) {
  bench::RunToEnd(argv);  // makes vl.idx where the program keeps one
  double bytes = 0;
  double calls = 0;
  for (auto _ : state) {
    if (withoutIndex) {
      state.PauseTiming();
      fs::remove(IndexPath());
      state.ResumeTiming();
    }
    const bench::Finished finished = bench::RunToEnd(argv);
    state.SetIterationTime(finished.seconds);
    bytes += finished.bytesRead;
    calls += finished.readCalls;
  }
  Report(state, bytes, calls);
}

std::vector<std::string> Velcal(const std::string& command) {
  return {VELCAL_BINARY, "--data=" + BookPath(), command};
}

void BM_VelcalAgendaProcess(benchmark::State& state) { Processes(state, Velcal("agenda")); }
void BM_VelcalNextProcess(benchmark::State& state) { Processes(state, Velcal("next")); }
void BM_VelcalAgendaProcessWithoutIndex(benchmark::State& state) {
  Processes(state, Velcal("agenda"), /*withoutIndex=*/true);
}
void BM_TrueProcess(benchmark::State& state) { Processes(state, {"/bin/true"}); }

// Search: velcal search over a book of one line a day (S1) and of ten (S10),
// against grep -c over the same lines in a plain file.
const testing::ScratchDirectory& TenLineBook() {
  static const testing::ScratchDirectory directory{"veltrano-search"};
  static const bool made = [] {
    bench::WriteDays((directory.path() / "vl.dat").string(), 1, 20000, [](DayRecord& record, int i) {
      for (int k = 0; k < 10; ++k) record.At(1 + 6 * k).Assign("MEETING " + std::to_string(i) + ", ROOM " + std::to_string(k));
    });
    return true;
  }();
  (void)made;
  return directory;
}

// The lines of a book's slots, one a line, as a plain file beside it.
std::string PlainTexts(const fs::path& book, int perDay) {
  const fs::path texts = book / "texts.txt";
  if (!fs::exists(texts)) {
    std::ofstream out(texts);
    for (int i = 0; i < 20000; ++i) {
      if (perDay == 1) out << "APPOINTMENT " << i + 1 << "\n";
      for (int k = 0; perDay == 10 && k < 10; ++k) out << "MEETING " << i << ", ROOM " << k << "\n";
    }
  }
  return texts.string();
}

void BM_VelcalSearchS1(benchmark::State& state) {
  Processes(state, {VELCAL_BINARY, "--data=" + BookPath(), "search", "appointment 1999"});
}
void BM_GrepCountS1(benchmark::State& state) {
  Processes(state, {"/usr/bin/grep", "-c", "APPOINTMENT 1999", PlainTexts(Book().path(), 1)});
}
void BM_VelcalSearchS10(benchmark::State& state) {
  Processes(state, {VELCAL_BINARY, "--data=" + TenLineBook().path().string(), "search", "meeting 1999,"});
}
void BM_GrepCountS10(benchmark::State& state) {
  Processes(state, {"/usr/bin/grep", "-c", "MEETING 1999,", PlainTexts(TenLineBook().path(), 10)});
}

std::vector<std::string> OneDayExport(const std::string& program) {
  return {program, "--data=" + BookPath(), "export", "--from", "2000-01-01", "--to", "2000-01-01", "--ics", "/dev/null"};
}
void BM_VelcalExportHandedOver(benchmark::State& state) { Processes(state, OneDayExport(VELCAL_BINARY)); }
void BM_VelcalCalendarExport(benchmark::State& state) { Processes(state, OneDayExport(VELCAL_CALENDAR_BINARY)); }

// From the program's start to its first full screen: veltrano's main screen
// (after its title screen and a key), the floor's only screen.
double StartToScreen(const std::vector<std::string>& argv, bool titleFirst, bench::ProgramUsage& usage) {
  bench::PtyProgram program(argv, BookPath());
  program.Settle(kStarted, kLimit);
  if (titleFirst) {
    program.Send("x");
    program.Settle(kStarted, kLimit);
  }
  usage = program.Usage();
  return usage.cpuSeconds;
}

void Starts(benchmark::State& state, const std::vector<std::string>& argv, bool titleFirst) {
  bench::ProgramUsage usage;
  StartToScreen(argv, titleFirst, usage);  // makes vl.idx
  double bytes = 0;
  double calls = 0;
  for (auto _ : state) {
    state.SetIterationTime(StartToScreen(argv, titleFirst, usage));
    bytes += usage.bytesRead;
    calls += usage.readCalls;
  }
  Report(state, bytes, calls);
}

void BM_VeltranoStart(benchmark::State& state) { Starts(state, {VELTRANO_BINARY}, true); }
void BM_TrivialFullScreenStart(benchmark::State& state) { Starts(state, {FULL_SCREEN_FLOOR_BINARY}, false); }

BENCHMARK(BM_VeltranoStart)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrivialFullScreenStart)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalAgendaProcess)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalNextProcess)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalAgendaProcessWithoutIndex)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrueProcess)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalSearchS1)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCountS1)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalSearchS10)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCountS10)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalExportHandedOver)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalCalendarExport)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano
