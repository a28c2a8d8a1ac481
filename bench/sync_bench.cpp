// velcal sync with nothing changed on either side, against its floor in the
// same run: one sequential read of vl.dat plus one read of every file of the
// vdir (a sync must look at both sides whole). 20,000 days with one
// appointment each: 20,000 events, 20,000 files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/read_counters.h"
#include "store/day_record.h"
#include "velcal/commands.h"

namespace veltrano::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kDays = 20000;
constexpr DayNumber kFirstDay = 9000;  // 08-21-2004

struct World {
  fs::path root;
  fs::path data;
  fs::path vdir;
};

// The world's directory, removed with everything in it when the benchmarks end.
struct RemovedAtExit {
  fs::path root;
  ~RemovedAtExit() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

int VelcalSync(const World& world) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  return velcal::RunVelcal({"--data=" + world.data.string(), "sync", "--vdir", world.vdir.string()},
                           {static_cast<DayNumber>(kFirstDay + kDays / 2), 12 * 60}, sink, sink);
}

// The days written whole, then synced until nothing is left to do.
const World& Synced() {
  static const World world = [] {
    const fs::path root = fs::temp_directory_path() / ("velcal-sync-bench-" + std::to_string(::getpid()));
    World made{root, root / "data", root / "vdir"};
    fs::create_directories(made.data);
    WriteDays((made.data / "vl.dat").string(), kFirstDay, kDays, [](DayRecord& record, int i) {
      record.At(9).Assign("MEETING " + std::to_string(i) + ", ROOM 4");
    });
    VelcalSync(made);
    VelcalSync(made);
    return made;
  }();
  static const RemovedAtExit cleanup{world.root};
  return world;
}

void BM_ReadBothSidesOnce(benchmark::State& state) {
  const World& world = Synced();
  std::vector<char> buffer(1 << 20);
  ReadCounter counter(state);
  for (auto _ : state) {
    const int in = ::open((world.data / "vl.dat").c_str(), O_RDONLY);
    while (::read(in, buffer.data(), buffer.size()) > 0) {
    }
    ::close(in);
    for (const auto& entry : fs::directory_iterator(world.vdir)) {
      const int fd = ::open(entry.path().c_str(), O_RDONLY);
      benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
      ::close(fd);
    }
  }
}

void BM_VelcalSyncUnchanged(benchmark::State& state) {
  const World& world = Synced();
  ReadCounter counter(state);
  for (auto _ : state) benchmark::DoNotOptimize(VelcalSync(world));
}

BENCHMARK(BM_ReadBothSidesOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelcalSyncUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano::bench
