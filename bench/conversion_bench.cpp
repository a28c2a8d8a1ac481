// Benchmark of velconv's pass over 1,000 old day files, into an empty vl.dat
// and into one of 20,000 records: the days written through the store's batch
// (one lock hold and one sync per part) against the same files placed one by
// one (a lock, a lookup, an append and a sync per file, the way the pass worked
// before the batch), in the same run. Making the old files and cutting vl.dat
// back to its first records happen outside the timed part.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_files.h"
#include "bench/read_counters.h"
#include "converter/conversion.h"
#include "converter/old_day_file.h"
#include "store/data_directory.h"
#include "store/file_lock.h"
#include "store/record_io.h"
#include "store/record_scan.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

constexpr int kOldFiles = 1000;
constexpr DayNumber kFirstOldDay = 25001;  // past the 20,000 days of the larger file

class Silent : public ConversionProgress {
 public:
  void Started() override {}
  void FoundNone() override {}
  void Converting(const std::string&) override {}
  void Ended() override {}
};

// A directory of its own for the benchmark's files.
class ConversionDirectory {
 public:
  explicit ConversionDirectory(int records) : records_(records) {
    if (records_ > 0) bench::WriteNumberedDays(In("vl.dat"), records_);
    std::string old(static_cast<std::size_t>(kOldRecordCount) * kOldRecordSize, ' ');
    std::memcpy(old.data(), "Converted appointment", 21);
    old_ = old;
  }

  std::string Path() const { return directory_.path().string(); }

  // The old files again, vl.dat back to the records it began with.
  void Reset() const {
    if (records_ > 0) {
      std::filesystem::resize_file(In("vl.dat"), static_cast<std::uintmax_t>(records_) * kRecordSize);
    } else {
      std::filesystem::remove(In("vl.dat"));
    }
    for (int k = 0; k < kOldFiles; ++k) {
      std::ofstream(In(std::to_string(kFirstOldDay + k) + ".apt"), std::ios::binary) << old_;
    }
    ::sync();
  }

 private:
  std::string In(const std::string& name) const { return (directory_.path() / name).string(); }

  testing::ScratchDirectory directory_{"veltrano-convert"};
  int records_;
  std::string old_;
};

// The pass as it was: every file in a lock hold of its own, looked up by the
// day words of the whole file, appended and synced, then deleted.
void ConvertOneByOne(const DataDirectory& data) {
  for (const ListedOldFile& file : ListOldDayFiles(data.directory()).files) {
    const DayNumber day = *OldFileDay(file.name).day;
    const DayRecord record = ReadOldDayFile(data.directory(), file, day).content->record;
    LockedFile locked = *LockedFile::Open(data.directory(), kDayFileName, LockKind::Exclusive,
                                         /*create=*/true);
    const off_t length = locked.Size();
    if (!FindRecordIn(locked.file(), length, day)) {
      const int number =
          AppendRecordNumber(locked.file(), CheckedRecordCount(locked.file(), length));
      WriteRecordDurably(locked.file(), length, number, record);
    }
    locked.Close();
    RemoveListedFile(data.directory(), file);
  }
}

template <class Pass>
void Converting(benchmark::State& state, Pass pass) {
  const ConversionDirectory directory(static_cast<int>(state.range(0)));
  const bench::ReadCounter counter(state);
  for (auto _ : state) {
    state.PauseTiming();
    directory.Reset();
    DataDirectory data(directory.Path());
    state.ResumeTiming();
    pass(data);
  }
  state.counters["files"] = kOldFiles;
}

void BM_ConvertThroughBatch(benchmark::State& state) {
  Converting(state, [](DataDirectory& data) {
    Silent progress;
    benchmark::DoNotOptimize(ConvertOldDayFiles(data, progress));
  });
}

void BM_ConvertOneByOne(benchmark::State& state) { Converting(state, ConvertOneByOne); }

BENCHMARK(BM_ConvertThroughBatch)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOneByOne)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano
