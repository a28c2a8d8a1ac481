// velcal against the plain ways in one run, over 20,000 days:
// - agenda of one day and next, against the store work of veltrano's start-up
//   and first screen (the index build's pass and the day's record), each with
//   nothing known of the file beforehand;
// - export --ics of 20,000 days x 10 appointments, against one sequential read
//   of vl.dat plus writing as many bytes as the export writes;
// - export --vdir with nothing changed, against reading the vdir's files once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/read_counters.h"
#include "store/day_file.h"
#include "store/day_record.h"
#include "velcal/commands.h"

namespace veltrano::bench {
namespace {

namespace fs = std::filesystem;

// The book covers days 9000 to 28999, one record a day; the fixed today in the helpers below is
// its middle, 9000 + 10000 = 19000.
constexpr int kDays = 20000;
constexpr DayNumber kFirstDay = 9000;  // 08-21-2004

// Holds only a path, so copying one gives a second name for the same files on disk.
struct Directory {
  fs::path path;
  std::string DayFile() const { return (path / "vl.dat").string(); }
};

// Days kFirstDay.. with `perDay` appointments each, written whole.
Directory MakeDirectory(const char* name, int perDay) {
  // The name keeps the two books of one process apart, and the process id keeps runs at the same
  // time apart.
  Directory directory{fs::temp_directory_path() / (std::string("velcal-bench-") + name + "-" +
                                                   std::to_string(::getpid()))};
  fs::create_directories(directory.path);
  WriteDays(directory.DayFile(), kFirstDay, kDays, [perDay](DayRecord& record, int i) {
    // Slots six apart, so no appointment overwrites another: ten a day fill slots 1, 7, 13 and so
    // on to 55.
    for (int k = 0; k < perDay; ++k) {
      record.At(1 + 6 * k).Assign("MEETING " + std::to_string(i) + ", ROOM " + std::to_string(k));
    }
  });
  return directory;
}

// Built on the first call and shared afterwards. Callers take the reference before their timed
// loop, which keeps the writing of 20,000 days out of the measurement.
const Directory& TenPerDay() {
  static const Directory directory = MakeDirectory("ten", 10);
  return directory;
}
// One appointment a day keeps the vdir at 20,000 events rather than 200,000.
const Directory& OnePerDay() {
  static const Directory directory = MakeDirectory("one", 1);
  return directory;
}

// Runs the command inside this process, so no process start is in the time. The clock handed over
// is fixed at noon of day 19000, which makes results independent of the real date, and output goes
// to a sink opened once and kept open.
int Velcal(const Directory& directory, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "--data=" + directory.path.string());
  static std::FILE* sink = std::fopen("/dev/null", "w");
  const DayNumber today = kFirstDay + kDays / 2;
  return velcal::RunVelcal(arguments, {today, 12 * 60}, sink, sink);
}

void BM_VeltranoFirstScreenStore(benchmark::State& state) {
  const Directory& directory = TenPerDay();
  ReadCounter counter(state);
  for (auto _ : state) {
    // Nothing known of the file, as at a program's start.
    DataDirectory data(directory.path.string());
    // The same day that Velcal() passes as today, so this floor and the agenda look up the same
    // record.
    benchmark::DoNotOptimize(FindDayRecord(data, kFirstDay + kDays / 2));
  }
}

void BM_VelcalAgendaOneDay(benchmark::State& state) {
  const Directory& directory = TenPerDay();
  ReadCounter counter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Velcal(directory, {"agenda"}));
  }
}

void BM_VelcalNext(benchmark::State& state) {
  const Directory& directory = TenPerDay();
  ReadCounter counter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Velcal(directory, {"next"}));
  }
}

// Runs one real export to learn its size; file_size throws if that export left no file.
std::uintmax_t ExportSize() {
  const fs::path out = TenPerDay().path / "size.ics";
  Velcal(TenPerDay(), {"export", "--ics", out.string()});
  return fs::file_size(out);
}

void BM_SequentialReadPlusWrite(benchmark::State& state) {
  const Directory& directory = TenPerDay();
  // Static because the library may call this function several times while it settles the iteration
  // count; the export then runs once, before the counter starts.
  static const std::uintmax_t outputBytes = ExportSize();
  const std::string out = (directory.path / "plain.out").string();
  std::vector<char> block(1 << 20);
  ReadCounter counter(state);
  for (auto _ : state) {
    const int in = ::open(directory.DayFile().c_str(), O_RDONLY);
    while (::read(in, block.data(), block.size()) > 0) {
    }
    ::close(in);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The last block is cut to what remains: for 2,500,000 bytes the writes are 1,048,576 twice
    // and then 402,848. The fsync after the loop is inside the timing.
    for (std::uintmax_t done = 0; done < outputBytes; done += block.size()) {
      benchmark::DoNotOptimize(::write(fd, block.data(), std::min<std::uintmax_t>(block.size(), outputBytes - done)));
    }
    ::fsync(fd);
    ::close(fd);
  }
}

void BM_VelcalExportIcs(benchmark::State& state) {
  const Directory& directory = TenPerDay();
  const std::string out = (directory.path / "export.ics").string();
  ReadCounter counter(state);
  for (auto _ : state) benchmark::DoNotOptimize(Velcal(directory, {"export", "--ics", out}));
}

// The first export happens here, outside any timed loop, so the timed exports find the vdir
// already filled. Either benchmark that uses it may run first or alone.
fs::path Vdir() {
  static const fs::path vdir = [] {
    const fs::path path = OnePerDay().path / "vdir";
    Velcal(OnePerDay(), {"export", "--vdir", path.string()});
    return path;
  }();
  return vdir;
}

void BM_ReadVdirOnce(benchmark::State& state) {
  const fs::path vdir = Vdir();
  std::vector<char> buffer(64 * 1024);
  ReadCounter counter(state);
  for (auto _ : state) {
    for (const auto& entry : fs::directory_iterator(vdir)) {
      const int fd = ::open(entry.path().c_str(), O_RDONLY);
      // One read takes at most 65,536 bytes, so it covers a whole file only while events stay
      // below that size.
      benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
      ::close(fd);
    }
  }
}

void BM_VelcalExportVdirUnchanged(benchmark::State& state) {
  const fs::path vdir = Vdir();
  ReadCounter counter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Velcal(OnePerDay(), {"export", "--vdir", vdir.string()}));
  }
}

// Benchmarks run in the order registered, so each floor is reported just before the commands it is
// compared with.
BENCHMARK(BM_VeltranoFirstScreenStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalAgendaOneDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialReadPlusWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalExportIcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVdirOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalExportVdirUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano::bench
