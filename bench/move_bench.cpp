// Benchmark of one move on the main screen (Right: the next day) of the real
// veltrano, through its curses backend into a pseudo-terminal, on a vl.dat of
// 20,000 days, against the most trivial full-screen ncurses program
// (bench/full_screen_floor.cpp: all 2,000 cells repainted once per key, the
// same key), in the same run. The time reported is the program's own time on a CPU per key
// (from the kernel's count for it, so the wait for its answer costs nothing);
// beside it the bytes and calls it read (the key's bytes from the terminal
// among them: a move on an unchanged file reads nothing else) and wrote per key. Each key is sent once
// the answer to the one before has been drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_files.h"
#include "bench/pty_program.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

using std::chrono::milliseconds;

// Right as xterm sends it once a program has turned on keypad mode (smkx).
constexpr const char* kRight = "\x1bOC";
constexpr milliseconds kAnswered{3};   // no output for this long: the answer is drawn
constexpr milliseconds kStarted{300};
constexpr milliseconds kLimit{5000};

// Sends `key` once per iteration; a key the program dropped (it came while the
// screen was still being drawn) is sent again.
void Moves(benchmark::State& state, bench::PtyProgram& program, const char* key) {
  bench::ProgramUsage before = program.Usage();
  const bench::ProgramUsage first = before;
  double terminalBytes = 0;
  for (auto _ : state) {
    std::size_t got = 0;
    for (int tries = 0; tries < 5 && got == 0; ++tries) {
      program.Send(key);
      got = program.Settle(kAnswered, milliseconds(200));
    }
    if (got == 0) {
      state.SkipWithError("the program stopped answering");
      break;
    }
    terminalBytes += static_cast<double>(got);
    const bench::ProgramUsage after = program.Usage();
    state.SetIterationTime(after.cpuSeconds - before.cpuSeconds);
    before = after;
  }
  const auto perMove = [&](double total) {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  };
  state.counters["bytes_read"] = perMove(before.bytesRead - first.bytesRead);
  state.counters["read_calls"] = perMove(before.readCalls - first.readCalls);
  state.counters["bytes_written"] = perMove(before.bytesWritten - first.bytesWritten);
  state.counters["write_calls"] = perMove(before.writeCalls - first.writeCalls);
  state.counters["terminal_bytes"] = perMove(terminalBytes);
}

void BM_MainScreenMove(benchmark::State& state) {
  const testing::ScratchDirectory directory{"veltrano-move"};
  bench::WriteNumberedDays((directory.path() / "vl.dat").string(), 20000);
  bench::PtyProgram veltrano({VELTRANO_BINARY}, directory.path().string());
  veltrano.Settle(kStarted, kLimit);  // the title screen
  veltrano.Send("x");
  veltrano.Settle(kStarted, kLimit);  // the main screen on today
  Moves(state, veltrano, kRight);
}

void BM_TrivialFullScreenKey(benchmark::State& state) {
  bench::PtyProgram floor({FULL_SCREEN_FLOOR_BINARY}, "/");
  floor.Settle(kStarted, kLimit);
  Moves(state, floor, kRight);
}

BENCHMARK(BM_MainScreenMove)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrivialFullScreenKey)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrano
