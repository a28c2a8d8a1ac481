// Benchmark of repeat scheduling's expansion: "Every MON" over 20 years (7,305
// days visited, 1,043 selected, every one with a record) in a file of 20,000
// records, against its floor in the same run (one sequential read of the file
// plus the records written with one sync) and against the same days saved one
// by one; and what the sync after each day's write costs against one sync for
// all of them.
// Bytes and read calls come from /proc/self/io: on a network drive every byte
// read is waiting.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/read_counters.h"
#include "console/console.h"
#include "tests/support/scripted_terminal.h"
#include "repeat/expansion.h"
#include "repeat/repeat_rule.h"
#include "repeat/slot_merge.h"
#include "store/data_directory.h"
#include "store/day_file.h"
#include "store/file_lock.h"
#include "store/record_io.h"
#include "store/record_scan.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

constexpr int kFileRecords = 20000;  // days 1..20000: 01-01-1980 to 10-04-2034
constexpr int kEveryMonday = 5;

// vl.dat of days 1..kFileRecords in a temporary directory, removed at exit.
class ExpansionFile {
 public:
  // Synced once here, so the first benchmark that syncs does not pay for
  // writing out the whole new file.
  ExpansionFile() {
    bench::WriteNumberedDays(data_.DayFilePath(), kFileRecords);
    auto file = LockedFile::Open(data_.directory(), kDayFileName, LockKind::Exclusive, false);
    SyncFile(file->file());
    file->Close();
  }
  DataDirectory& data() { return data_; }

 private:
  testing::ScratchDirectory directory_{"veltrano-repeat"};
  DataDirectory data_{directory_.path().string()};
};

DataDirectory& Data() {
  static ExpansionFile file;
  return file.data();
}

// 01-01-1990 .. 12-31-2009: 7,305 days, 1,043 Mondays.
int FirstDay() { return ParseDate("01-01-1990"); }
int LastDay() { return ParseDate("12-31-2009"); }

std::vector<int> SelectedDays() {
  std::vector<int> days;
  const RepeatRule rule = RuleForFrequency(kEveryMonday);
  for (int day = FirstDay(); day <= LastDay(); ++day) {
    if (RuleSelectsDay(rule, day)) days.push_back(day);
  }
  return days;
}

// Runs `body` once per iteration and reports the bytes and read calls it cost.
template <class Body>
void Measured(benchmark::State& state, Body body) {
  const bench::ReadCounter counter(state);
  for (auto _ : state) body();
}

void BM_SequentialRead(benchmark::State& state) {
  DataDirectory& file = Data();
  Measured(state, [&] {
    int records = 0;
    ScanDayRecords(file, [&](int, const DayRecord&) { return ++records, true; });
    benchmark::DoNotOptimize(records);
  });
}

void BM_ExpandEveryMondayTwentyYears(benchmark::State& state) {
  DataDirectory& file = Data();
  ScriptedTerminal terminal;
  Console console(terminal);
  const std::string text = "WEEKLY REVIEW" + std::string(kSlotWidth - 13, ' ');
  Measured(state, [&] {
    ExpandRepeatRule(console, RuleForFrequency(kEveryMonday), 9, text, FirstDay(), LastDay(), file);
  });
  state.counters["days_written"] = static_cast<double>(SelectedDays().size());
}

// The same days saved one by one, each through the single-day save (a lock, a
// lookup, a write and a sync each): the way the expansion wrote before batches.
void BM_SaveEachMondayOnItsOwn(benchmark::State& state) {
  DataDirectory& file = Data();
  Measured(state, [&] {
    for (const int day : SelectedDays()) {
      UpdateDayRecord(file, static_cast<DayNumber>(day),
                      [](DayRecord& record) { PutTextInFront(record.At(10), "ONE BY ONE"); });
    }
  });
}

// The selected days' records written in place, each under its own lock and sync
// (as every save is), or all under one lock with one sync at the end.
void WriteSelectedRecords(bool syncEachDay) {
  DataDirectory& file = Data();
  const std::vector<int> days = SelectedDays();
  auto write = [&](const LockedFile& locked, int day) {
    DayRecord record = ReadRecordAt(locked.file(), day);  // record r holds day r
    record.At(9).Assign("WEEKLY REVIEW");
    WriteRecordAt(locked.file(), locked.Size(), day, record);
  };
  if (syncEachDay) {
    for (const int day : days) {
      auto locked = LockedFile::Open(file.directory(), kDayFileName, LockKind::Exclusive, false);
      write(*locked, day);
      SyncFile(locked->file());
      locked->Close();
    }
    return;
  }
  auto locked = LockedFile::Open(file.directory(), kDayFileName, LockKind::Exclusive, false);
  for (const int day : days) write(*locked, day);
  SyncFile(locked->file());
  locked->Close();
}

void BM_WritesSyncedEachDay(benchmark::State& state) {
  Measured(state, [] { WriteSelectedRecords(true); });
}

void BM_WritesSyncedOnce(benchmark::State& state) {
  Measured(state, [] { WriteSelectedRecords(false); });
}

BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandEveryMondayTwentyYears)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveEachMondayOnItsOwn)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WritesSyncedEachDay)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WritesSyncedOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace veltrano
