// velcal import of 20,000 and of 200,000 events (one a day at a time, days
// from 2027 on, ten a day for the larger) into an empty data directory, whole
// processes, against the floor of reading the calendar and writing as many
// bytes as the import leaves in vl.dat, in the same run. Each reports the
// peak memory of the process and the bytes it wrote; the store's own part (a
// batch of the same new days) is beside them in-process, with the peak memory
// it added.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child_run.h"
#include "store/data_directory.h"
#include "store/day_batch.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

const testing::ScratchDirectory& Scratch() {
  static const testing::ScratchDirectory directory{"veltrano-import"};
  return directory;
}

// `events` events: event i on day i % 14,000 from 2027-01-01 (all within the
// days the book holds), at 08:00 + i / 14,000 hours.
fs::path Calendar(int events) {
  const fs::path path = Scratch().path() / ("events-" + std::to_string(events) + ".ics");
  if (fs::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
  for (int i = 0; i < events; ++i) {
    const int day = i % 14000;
    const int hour = 8 + i / 14000;
    // Days from 2027-01-01 as a civil date.
    const std::time_t when = 1798761600 + static_cast<std::time_t>(day) * 86400;
    std::tm date{};
    ::gmtime_r(&when, &date);
    char start[64];
    std::snprintf(start, sizeof start, "%04d%02d%02dT%02d0000", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday, hour);
    out << "BEGIN:VEVENT\r\nUID:event" << i << "@bench\r\nDTSTAMP:20270101T000000Z\r\nDTSTART:" << start
        << "\r\nDURATION:PT30M\r\nSUMMARY:Meeting number " << i << " with the team\r\nEND:VEVENT\r\n";
  }
  out << "END:VCALENDAR\r\n";
  return path;
}

fs::path FreshBook() {
  const fs::path book = Scratch().path() / "book";
  fs::remove_all(book);
  fs::create_directories(book);
  return book;
}

void Report(benchmark::State& state, double peak, double written) {
  state.counters["peak_bytes"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
  state.counters["vl_dat_bytes"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
}

void BM_VelcalImport(benchmark::State& state) {
  const fs::path calendar = Calendar(static_cast<int>(state.range(0)));
  double peak = 0;
  double written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path book = FreshBook();
    state.ResumeTiming();
    const bench::Finished finished = bench::RunToEnd(
        {VELCAL_BINARY, "--data=" + book.string(), "import", "--to", "2065-01-01", calendar.string()});
    state.SetIterationTime(finished.seconds);
    peak += finished.peakBytes;
    written += static_cast<double>(fs::file_size(book / "vl.dat"));
  }
  Report(state, peak, written);
}

// Reads the calendar and writes vl.dat's size of bytes, synced: what no
// import can do without.
void BM_ReadCalendarWriteFile(benchmark::State& state) {
  const fs::path calendar = Calendar(static_cast<int>(state.range(0)));
  const std::uintmax_t size = [&] {
    const fs::path book = FreshBook();
    bench::RunToEnd({VELCAL_BINARY, "--data=" + book.string(), "import", "--to", "2065-01-01", calendar.string()});
    return fs::file_size(book / "vl.dat");
  }();
  std::string block(1 << 20, ' ');
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int in = ::open(calendar.c_str(), O_RDONLY);
    while (::read(in, block.data(), block.size()) > 0) {
    }
    ::close(in);
    const std::string out = (FreshBook() / "plain").string();
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (std::uintmax_t done = 0; done < size; done += block.size()) {
      benchmark::DoNotOptimize(::write(fd, block.data(), std::min<std::uintmax_t>(block.size(), size - done)));
    }
    ::fsync(fd);
    ::close(fd);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  Report(state, 0, static_cast<double>(size) * static_cast<double>(state.iterations()));
}

// The store's part alone: `range(0)` new days written as one batch, in a
// child, whose peak resident size past its start is reported.
void BM_BatchOfNewDays(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  double peak = 0;
  for (auto _ : state) {
    const fs::path book = FreshBook();
    int pipe[2];
    if (::pipe(pipe) != 0) break;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      struct rusage before {};
      ::getrusage(RUSAGE_SELF, &before);
      DataDirectory data(book.string());
      DayChanges changes;
      for (int i = 0; i < days; ++i) {
        changes.Add(static_cast<DayNumber>(17000 + i), [i](DayRecord& record) {
          record.At(5).Assign("MEETING NUMBER " + std::to_string(i) + " WITH THE TEAM");
        });
      }
      UpdateDayRecords(data, changes);
      struct rusage after {};
      ::getrusage(RUSAGE_SELF, &after);
      const long added = (after.ru_maxrss - before.ru_maxrss) * 1024;
      (void)!::write(pipe[1], &added, sizeof added);
      ::_exit(0);
    }
    ::close(pipe[1]);
    long added = 0;
    (void)!::read(pipe[0], &added, sizeof added);
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peak += static_cast<double>(added);
  }
  Report(state, peak, 0);
}

BENCHMARK(BM_VelcalImport)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCalendarWriteFile)->Arg(20000)->Arg(200000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchOfNewDays)->Arg(14000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano
