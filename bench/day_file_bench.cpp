// Benchmarks of the day-record file on files of 1,000 and 20,000 records (20,000
// days are 87 MB): lookups of the last record, of the middle one and of a
// missing day through the day index, each beside the plain way (one 4,357-byte
// read per record from record 1) and beside a block scan without an index, in
// the same run; the index build itself and its memory; a save in place and an
// append, beside a plain save, and a save with the repaint after it; and a
// lookup after another writer appended one record; the test for the slots that
// hold text, 65 slot tests against one scan across the record. Every benchmark reports the bytes and read calls one iteration costs
// (from /proc/self/io), since on a network drive every byte read is waiting.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/read_counters.h"
#include "store/data_directory.h"
#include "store/day_file.h"
#include "store/day_index.h"
#include "store/file_lock.h"
#include "store/record_io.h"
#include "store/record_scan.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

// A temporary directory with one data directory per size (and copies that
// benchmarks may grow), removed at exit.
class BenchFiles {
 public:
  // A vl.dat of days 1..records, each with a line in slot 1.
  DataDirectory& FileOf(int records) {
    const std::string name = std::to_string(records);
    if (DataDirectory* made = Find(name)) return *made;
    DataDirectory& data = Make(name);
    bench::WriteNumberedDays(data.DayFilePath(), records);
    return data;
  }

  // A fresh copy of FileOf(records), for a benchmark that writes.
  DataDirectory& CopyOf(int records, const std::string& purpose) {
    const std::string name = purpose + std::to_string(records);
    const std::string original = FileOf(records).DayFilePath();
    DataDirectory* copy = Find(name);
    if (!copy) copy = &Make(name);
    std::filesystem::copy_file(original, copy->DayFilePath(),
                               std::filesystem::copy_options::overwrite_existing);
    return *copy;
  }

 private:
  DataDirectory* Find(const std::string& name) {
    const auto found = directories_.find(name);
    return found == directories_.end() ? nullptr : found->second.get();
  }

  DataDirectory& Make(const std::string& name) {
    const std::filesystem::path path = directory_.path() / name;
    std::filesystem::create_directory(path);
    auto& made = directories_[name];
    made = std::make_unique<DataDirectory>(path.string());
    return *made;
  }

  testing::ScratchDirectory directory_{"veltrano-bench"};
  std::map<std::string, std::unique_ptr<DataDirectory>> directories_;
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}


int Records(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// The day each lookup asks for: the last record (where recent days stand), the
// middle one, and a day the file does not hold.
enum Target { kLast, kMiddle, kMissing };
DayNumber DayFor(Target target, int records) {
  switch (target) {
    case kLast: return static_cast<DayNumber>(records);
    case kMiddle: return static_cast<DayNumber>(records / 2);
    case kMissing: return -1;
  }
  return -1;
}

// The plain way: one record read at a time from record 1.
FoundRecord PlainFindIn(const FileHandle& file, int count, DayNumber day) {
  for (int r = 1; r <= count; ++r) {
    DayRecord record = ReadRecordAt(file, r);
    if (record.Day() == day) return {r, record};
  }
  return {};
}

// The plain lookup, under the same lock as the store's.
FoundRecord PlainFind(DataDirectory& data, DayNumber day) {
  auto file = LockedFile::Open(data.directory(), kDayFileName, LockKind::Shared, false);
  FoundRecord found = PlainFindIn(file->file(), static_cast<int>(RecordCountForLength(file->Size())), day);
  file->Close();
  return found;
}

// The store before the index: a block scan from record 1 for every lookup.
FoundRecord BlockScanFind(DataDirectory& data, DayNumber day) {
  FoundRecord found;
  ScanDayRecords(data, [&](int recordNumber, const DayRecord& candidate) {
    if (candidate.Day() != day) return true;
    found = {recordNumber, candidate};
    return false;
  });
  return found;
}

using FindFunction = FoundRecord (*)(DataDirectory&, DayNumber);

void Lookup(benchmark::State& state, FindFunction find, Target target) {
  DataDirectory& file = Files().FileOf(Records(state));
  const DayNumber day = DayFor(target, Records(state));
  find(file, day);  // builds the index, outside the timing
  bench::ReadCounter counter(state);
  for (auto _ : state) benchmark::DoNotOptimize(find(file, day));
}

void BM_IndexedFind(benchmark::State& state, Target target) { Lookup(state, FindDayRecord, target); }
void BM_PlainFind(benchmark::State& state, Target target) { Lookup(state, PlainFind, target); }
void BM_BlockScanFind(benchmark::State& state, Target target) { Lookup(state, BlockScanFind, target); }

// The pass that start-up pays once, and what the index keeps.
void BM_IndexBuild(benchmark::State& state) {
  auto file = LockedFile::Open(Files().FileOf(Records(state)).directory(), kDayFileName,
                               LockKind::Shared, false);
  const FileState now = StateOf(file->file());
  DayIndex index;
  {
    bench::ReadCounter counter(state);
    for (auto _ : state) benchmark::DoNotOptimize(index.Rebuild(file->file(), now));
  }
  state.counters["index_bytes"] = static_cast<double>(index.MemoryBytes());
  file->Close();
}

// The same block pass learning only the day words, as the index did before it
// kept the texts: what keeping them adds to start-up.
void BM_IndexBuildDayWordsOnly(benchmark::State& state) {
  auto file = LockedFile::Open(Files().FileOf(Records(state)).directory(), kDayFileName,
                               LockKind::Shared, false);
  const off_t size = file->Size();
  std::vector<int> first(1 << 16, 0);
  {
    bench::ReadCounter counter(state);
    for (auto _ : state) {
      std::fill(first.begin(), first.end(), 0);
      benchmark::DoNotOptimize(ScanRecordsIn(file->file(), size, [&](int number, const DayRecord& record) {
        int& known = first[static_cast<std::uint16_t>(record.Day())];
        if (known == 0) known = number;
        return true;
      }));
    }
  }
  file->Close();
}

// Finding the slots that hold text, which the pass does for every record: 65
// slot tests a record, against one scan across its bytes, over the records of
// the file in memory (no reading).
std::vector<DayRecord> RecordsInMemory(int records) {
  std::vector<DayRecord> all;
  ScanDayRecords(Files().FileOf(records), [&](int, const DayRecord& record) {
    all.push_back(record);
    return true;
  });
  return all;
}

void BM_TextSlotsSlotBySlot(benchmark::State& state) {
  const std::vector<DayRecord> records = RecordsInMemory(Records(state));
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const DayRecord& record : records) {
      for (const Slot& slot : record.slots) bytes += TextLength(slot);
    }
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_TextSlotsAcrossTheRecord(benchmark::State& state) {
  const std::vector<DayRecord> records = RecordsInMemory(Records(state));
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const DayRecord& record : records) {
      const TextSlots found = FindTextSlots(record);
      for (int i = 0; i < found.count; ++i) bytes += found.length[static_cast<std::size_t>(i)];
    }
    benchmark::DoNotOptimize(bytes);
  }
}

// A plain save: the plain lookup and the write under one exclusive lock.
int PlainSave(DataDirectory& data, DayNumber day) {
  auto file = LockedFile::Open(data.directory(), kDayFileName, LockKind::Exclusive, true);
  const off_t length = file->Size();
  const int count = static_cast<int>(RecordCountForLength(length));
  FoundRecord found = PlainFindIn(file->file(), count, day);
  const int recordNumber = found ? found.number : count + 1;
  DayRecord& record = found.record;
  record.SetDay(day);
  record.At(2).Assign("saved");
  WriteRecordAt(file->file(), length, recordNumber, record);
  SyncFile(file->file());
  file->Close();
  return recordNumber;
}

int IndexedSave(DataDirectory& data, DayNumber day) {
  return UpdateDayRecord(data, day, [](DayRecord& record) { record.At(2).Assign("saved"); });
}

using SaveFunction = int (*)(DataDirectory&, DayNumber);

// Saves the last day in place; the time is the time the exclusive lock is held,
// plus an open and a close.
void SaveInPlace(benchmark::State& state, SaveFunction save) {
  DataDirectory& file = Files().CopyOf(Records(state), "in-place");
  const auto day = static_cast<DayNumber>(Records(state));
  save(file, day);
  bench::ReadCounter counter(state);
  for (auto _ : state) benchmark::DoNotOptimize(save(file, day));
}

// Saves a new day each time: the file grows by one record per iteration.
void SaveNew(benchmark::State& state, SaveFunction save) {
  DataDirectory& file = Files().CopyOf(Records(state), "append");
  DayNumber day = static_cast<DayNumber>(Records(state));
  save(file, day);
  bench::ReadCounter counter(state);
  for (auto _ : state) {
    if (day == 32767) {
      state.SkipWithError("no new day numbers left");
      break;
    }
    benchmark::DoNotOptimize(save(file, ++day));
  }
}

// A save and the repaint that follows it: the repaint reads nothing more.
int IndexedSaveAndRepaint(DataDirectory& data, DayNumber day) {
  IndexedSave(data, day);
  return FindDayRecord(data, day).number;
}

void BM_IndexedSaveInPlace(benchmark::State& state) { SaveInPlace(state, IndexedSave); }
void BM_IndexedSaveAndRepaint(benchmark::State& state) { SaveInPlace(state, IndexedSaveAndRepaint); }
void BM_PlainSaveInPlace(benchmark::State& state) { SaveInPlace(state, PlainSave); }
void BM_IndexedSaveNewDay(benchmark::State& state) { SaveNew(state, IndexedSave); }
void BM_PlainSaveNewDay(benchmark::State& state) { SaveNew(state, PlainSave); }

// Another writer appends one record (written here behind the store's back,
// which the store cannot tell from another process), then this copy looks the
// new day up: only the new tail is read.
void AfterAnotherAppend(benchmark::State& state, FindFunction find) {
  DataDirectory& file = Files().CopyOf(Records(state), "other-append");
  const int fd = ::open(file.DayFilePath().c_str(), O_WRONLY);
  DayNumber day = static_cast<DayNumber>(Records(state));
  find(file, day);
  bench::ReadCounter counter(state);
  for (auto _ : state) {
    state.PauseTiming();
    if (day == 32767) {
      state.SkipWithError("no new day numbers left");
      break;
    }
    DayRecord appended = DayRecord::Blank();
    appended.SetDay(++day);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (::pwrite(fd, &appended, sizeof appended, end) != sizeof appended) state.SkipWithError("append failed");
    state.ResumeTiming();
    benchmark::DoNotOptimize(find(file, day));
  }
  ::close(fd);
}

void BM_IndexedFindAfterAnotherAppend(benchmark::State& state) { AfterAnotherAppend(state, FindDayRecord); }
void BM_PlainFindAfterAnotherAppend(benchmark::State& state) { AfterAnotherAppend(state, PlainFind); }

BENCHMARK_CAPTURE(BM_IndexedFind, last, kLast)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_BlockScanFind, last, kLast)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_PlainFind, last, kLast)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_IndexedFind, missing, kMissing)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_BlockScanFind, missing, kMissing)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_PlainFind, missing, kMissing)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_IndexedFind, middle, kMiddle)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_BlockScanFind, middle, kMiddle)->Arg(1000)->Arg(20000);
BENCHMARK_CAPTURE(BM_PlainFind, middle, kMiddle)->Arg(1000)->Arg(20000);
BENCHMARK(BM_IndexBuild)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuildDayWordsOnly)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextSlotsSlotBySlot)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextSlotsAcrossTheRecord)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedSaveInPlace)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSaveInPlace)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexedSaveAndRepaint)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
// New day numbers run out after 32,767: a fixed number of new days each.
constexpr int kNewDays = 3000;
BENCHMARK(BM_IndexedSaveNewDay)->Arg(1000)->Arg(20000)->Iterations(kNewDays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSaveNewDay)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexedFindAfterAnotherAppend)->Arg(1000)->Arg(20000)->Iterations(kNewDays);
BENCHMARK(BM_PlainFindAfterAnotherAppend)->Arg(1000)->Arg(20000);

}  // namespace
}  // namespace veltrano
