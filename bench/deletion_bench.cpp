// Benchmarks of a deletion on the F4 screen followed by the list shown again,
// on files of 1,000 and 20,000 records (20,000 days are 87 MB): the list taken
// from the compaction's own pass, beside the list read again from vl.dat after
// the compaction (two passes), and beside the floor of replacing the file at
// all (one sequential read, a write of the copy, fsync, rename). Each reports
// bytes and read calls per iteration and the passes over vl.dat they add up
// to. Between iterations, outside the timing, the deleted record is appended
// again with one raw write (nothing read), so every deletion meets a file of
// the same size; vl.del fills to its hundred entries and is read whole by each
// deletion (438 KB at most).
// A deletion followed by the main screen's first lookup and a search: with the
// index handed over by the compaction (one pass over vl.dat in all), beside
// the index rebuilt from the new file as it was before the hand-over (two).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/read_counters.h"
#include "store/compaction.h"
#include "search/day_file_search.h"
#include "store/data_directory.h"
#include "store/day_file.h"
#include "store/file_memory.h"
#include "store/record_scan.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

int Records(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// One directory per benchmark and size, so each vl.del is its own.
class DeletionFiles {
 public:
  DataDirectory& FileFor(const std::string& purpose, int records) {
    const std::filesystem::path directory = root_.path() / (purpose + std::to_string(records));
    std::filesystem::create_directories(directory);
    DataDirectory& data = *made_.emplace_back(std::make_unique<DataDirectory>(directory.string()));
    bench::WriteNumberedDays(data.DayFilePath(), records);
    return data;
  }

 private:
  testing::ScratchDirectory root_{"veltrano-deletion-bench"};
  std::vector<std::unique_ptr<DataDirectory>> made_;
};

DeletionFiles& Files() {
  static DeletionFiles files;
  return files;
}

// The record WriteNumberedDays wrote for `day`, appended again with one write.
void AppendDayAgain(const std::string& name, DayNumber day) {
  DayRecord record = DayRecord::Blank();
  record.SetDay(day);
  record.At(1).Assign("Appointment " + std::to_string(day));
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0 || ::write(fd, &record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
    std::perror("append");
  }
  if (fd >= 0) ::close(fd);
}

// The file's records rotate: after deleting record 1 (day d) and appending d
// again, day d + 1 is first.
DayNumber FirstDay(int iteration, int records) { return static_cast<DayNumber>(iteration % records + 1); }

void ReportPasses(benchmark::State& state, int records) {
  const double fileBytes = static_cast<double>(records) * kRecordSize;
  state.counters["passes_over_vl_dat"] = benchmark::Counter(
      state.counters["bytes_read"].value / fileBytes, benchmark::Counter::kAvgIterations);
}

template <class DeleteAndList>
void RunDeletions(benchmark::State& state, const std::string& purpose, DeleteAndList deleteAndList) {
  const int records = Records(state);
  DataDirectory& data = Files().FileFor(purpose, records);
  int iteration = 0;
  std::size_t listed = 0;
  {
    bench::ReadCounter counter(state);
    for (auto _ : state) {
      const DayNumber day = FirstDay(iteration++, records);
      listed = deleteAndList(data, day);
      state.PauseTiming();
      AppendDayAgain(data.DayFilePath(), day);
      state.ResumeTiming();
    }
  }
  if (listed + 1 != static_cast<std::size_t>(records)) state.SkipWithError("the list is not the new file");
  ReportPasses(state, records);
}

// Now: the list comes from the compaction's pass.
void BM_DeleteThenListFromTheCompaction(benchmark::State& state) {
  RunDeletions(state, "one-pass", [](DataDirectory& data, DayNumber day) {
    return DeleteDayRecord(data, 1, day).days.size();
  });
}

// Before: the list read again from vl.dat after the compaction.
void BM_DeleteThenReadTheListAgain(benchmark::State& state) {
  RunDeletions(state, "two-passes", [](DataDirectory& data, DayNumber day) {
    DeleteDayRecord(data, 1, day);
    std::size_t listed = 0;
    ScanDayRecords(data, [&](int, const DayRecord&) { return ++listed, true; });
    return listed;
  });
}

// Back on the main screen: the day after the deleted one looked up, then a
// search for one day's text; the list's length when both found their day.
std::size_t ScreenAndSearchAfter(DataDirectory& data, const DeletionOutcome& outcome, DayNumber deleted) {
  const auto shown = static_cast<DayNumber>(deleted + 1);
  const FoundRecord found = FindDayRecord(data, shown);
  if (!found || found.record.Day() != shown) return 0;
  if (SearchDayFile(data, "Appointment " + std::to_string(shown)).Size() == 0) return 0;
  return outcome.days.size();
}

// Now: the compaction hands its index over, and the screen and the search
// that follow read nothing.
void BM_DeleteThenScreenAndSearchWithTheIndexHandedOver(benchmark::State& state) {
  RunDeletions(state, "handed-over", [](DataDirectory& data, DayNumber day) {
    const DeletionOutcome outcome = DeleteDayRecord(data, 1, day);
    return ScreenAndSearchAfter(data, outcome, day);
  });
}

// Before: the index knows nothing of the new file, and the first lookup
// rebuilds it (and the texts) with a second pass.
void BM_DeleteThenScreenAndSearchRebuildingTheIndex(benchmark::State& state) {
  RunDeletions(state, "rebuilt", [](DataDirectory& data, DayNumber day) {
    const DeletionOutcome outcome = DeleteDayRecord(data, 1, day);
    DayFileMemory(data).Forget();
    return ScreenAndSearchAfter(data, outcome, day);
  });
}

// The floor: one sequential read of vl.dat into a new file, fsync, rename
// (what `dd`, `sync` and `mv` would do), nothing dropped and nothing listed.
void BM_ReplaceTheFileFloor(benchmark::State& state) {
  const int records = Records(state);
  const std::string name = Files().FileFor("floor", records).DayFilePath();
  const std::string copyName = name + ".copy";
  std::vector<char> block(static_cast<std::size_t>(kScanBlockRecords) * kRecordSize);
  {
    bench::ReadCounter counter(state);
    for (auto _ : state) {
      const int from = ::open(name.c_str(), O_RDONLY);
      const int to = ::open(copyName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      for (ssize_t got; (got = ::read(from, block.data(), block.size())) > 0;) {
        if (::write(to, block.data(), static_cast<std::size_t>(got)) != got) std::perror("write");
      }
      ::fsync(to);
      ::close(to);
      ::close(from);
      std::rename(copyName.c_str(), name.c_str());
    }
  }
  ReportPasses(state, records);
}

BENCHMARK(BM_DeleteThenListFromTheCompaction)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteThenReadTheListAgain)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteThenScreenAndSearchWithTheIndexHandedOver)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteThenScreenAndSearchRebuildingTheIndex)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceTheFileFloor)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano
