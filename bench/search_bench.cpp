// Benchmark of a full search of a 20,000-record vl.dat (87 MB, page cache warm)
// against the plain way of reading the file: one sequential read() pass in
// blocks of 1 MB, in the same run. Two searches: a word that stands in 1% of
// the days, and the empty text (every slot a match, 1.3 million entries).
// Counters: bytes and read calls per search (from /proc/self/io), the matches,
// the bytes held for them, and the ratio of the search's time to the plain pass's.
// A search of an unchanged file runs over the texts the store keeps, so its
// floors are a scan of the same texts in memory and grep over them in a file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/read_counters.h"
#include "search/day_file_search.h"
#include "store/record_scan.h"
#include "tests/support/scratch_directory.h"

namespace veltrano {
namespace {

constexpr int kRecords = 20000;
constexpr const char* kRareWord = "ZEPHYRINE";  // in every 100th day

using Clock = std::chrono::steady_clock;

// Days 1..20,000 with a dozen lines each of ordinary words; removed at exit.
class BenchFile {
 public:
  BenchFile() { Write(); }
  DataDirectory& data() const { return data_; }
  const std::string& name() const { return name_; }

 private:
  void Write() const {
    static const std::array<const char*, 12> kWords = {
        "DR MILLER", "DENTIST", "LUNCH WITH SUE", "BOARD MEETING", "CALL BANK", "STAFF",
        "ROOM 4",    "CLIENT",  "REVIEW BUDGET",  "PICK UP CAR",   "GYM",       "ORDER PAPER"};
    std::ofstream out(name_, std::ios::binary | std::ios::trunc);
    for (int day = 1; day <= kRecords; ++day) {
      DayRecord record = DayRecord::Blank();
      record.SetDay(static_cast<DayNumber>(day));
      for (int line = 0; line < 12; ++line) {
        std::string text = std::string(kWords[(day + line) % kWords.size()]) + " - " +
                           kWords[(day * 7 + line) % kWords.size()] + " " +
                           std::to_string(day * 13 + line);
        if (line == 5 && day % 100 == 0) text += std::string(" ") + kRareWord;
        record.At(1 + line * 5).Assign(text);
      }
      out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
  }

  testing::ScratchDirectory directory_{"veltrano-search-bench"};
  mutable DataDirectory data_{directory_.path().string()};
  std::string name_ = data_.DayFilePath();
};

const BenchFile& File() {
  static const BenchFile file;
  return file;
}

// The plain way: read the whole file once, 1 MB at a time, and touch nothing.
std::size_t PlainReadPass(const std::string& name) {
  std::vector<char> block(1 << 20);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t total = 0;
  for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
    total += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return total;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for one plain pass, the average of several (the cache warmed first).
double PlainPassSeconds(const std::string& name) {
  constexpr int kPasses = 10;
  PlainReadPass(name);
  const auto start = Clock::now();
  for (int i = 0; i < kPasses; ++i) benchmark::DoNotOptimize(PlainReadPass(name));
  return SecondsSince(start) / kPasses;
}

void BM_PlainReadPass(benchmark::State& state) {
  const std::string& name = File().name();
  const bench::ReadCounter reads(state);
  for (auto _ : state) benchmark::DoNotOptimize(PlainReadPass(name));
}

void Search(benchmark::State& state, std::string_view text) {
  const std::string& name = File().name();
  const double plain = PlainPassSeconds(name);
  std::size_t matches = 0;
  std::size_t held = 0;
  double perSearch = 0;
  {
    const bench::ReadCounter reads(state);
    const auto start = Clock::now();
    for (auto _ : state) {
      const SearchMatches found = SearchDayFile(File().data(), text);
      matches = found.Size();
      held = found.BytesHeld();
    }
    perSearch = SecondsSince(start) / static_cast<double>(state.iterations());
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["match_bytes"] = static_cast<double>(held);
  state.counters["x_plain_read"] = perSearch / plain;
}

void BM_SearchWordInOnePercent(benchmark::State& state) { Search(state, kRareWord); }
void BM_SearchEmptyText(benchmark::State& state) { Search(state, ""); }

// The floors of a search from memory: the same slot texts, one a line, scanned
// once in memory for the word; and grep over them in a text file.
const std::string& TextsAsLines() {
  static const std::string lines = [] {
    std::string all;
    ScanDayRecords(File().data(), [&](int, const DayRecord& record) {
      for (const Slot& slot : record.slots) {
        const std::size_t length = TextLength(slot);
        if (length == 0) continue;
        all.append(slot.text.data(), length);
        all += '\n';
      }
      return true;
    });
    return all;
  }();
  return lines;
}

void BM_ScanTextsOnceInMemory(benchmark::State& state) {
  const std::string_view texts = TextsAsLines();
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t at = texts.find(kRareWord); at != std::string_view::npos;
         at = texts.find(kRareWord, at + 1)) {
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["text_bytes"] = static_cast<double>(texts.size());
}

void BM_GrepTextFile(benchmark::State& state) {
  const testing::ScratchDirectory directory("veltrano-grep-bench");
  const std::string name = (directory.path() / "texts.txt").string();
  std::ofstream(name, std::ios::binary) << TextsAsLines();
  const std::string command = std::string("grep -c ") + kRareWord + " " + name + " > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

// The records' own scan (a search text that ends in a blank may run into a
// slot's padding, so it goes over the records, not the kept texts): one
// std::string_view::find over a record's 65 slots at once against one in each
// slot, in memory and as a whole search. (Hand-written SSE2/AVX2 scans were no
// faster than the first: 6.8 ms against 6.3 in memory.)
constexpr const char* kWordAndBlank = "ZEPHYRINE ";

const std::vector<DayRecord>& RecordsInMemory() {
  static const std::vector<DayRecord> records = [] {
    std::vector<DayRecord> all;
    ScanDayRecords(File().data(), [&](int, const DayRecord& record) {
      all.push_back(record);
      return true;
    });
    return all;
  }();
  return records;
}

// The plain way: each slot on its own.
void CollectPerSlot(const DayRecord& record, std::string_view text, SearchMatches& matches) {
  SlotSet found;
  for (std::size_t k = 0; k < record.slots.size(); ++k) {
    if (record.slots[k].View().find(text) != std::string_view::npos) found.set(k);
  }
  matches.AddSlots(record, found);
}

void BM_MatchRecordsOneScan(benchmark::State& state) {
  const SlotMatcher matcher(kWordAndBlank);
  std::size_t matched = 0;
  for (auto _ : state) {
    SearchMatches matches;
    for (const DayRecord& record : RecordsInMemory()) matcher.Collect(record, matches);
    matched = matches.Size();
  }
  state.counters["matches"] = static_cast<double>(matched);
}

void BM_MatchRecordsFindPerSlot(benchmark::State& state) {
  std::size_t matched = 0;
  for (auto _ : state) {
    SearchMatches matches;
    for (const DayRecord& record : RecordsInMemory()) CollectPerSlot(record, kWordAndBlank, matches);
    matched = matches.Size();
  }
  state.counters["matches"] = static_cast<double>(matched);
}

void BM_SearchWordAndBlankOneScan(benchmark::State& state) {
  const bench::ReadCounter reads(state);
  std::size_t matched = 0;
  for (auto _ : state) matched = SearchDayFile(File().data(), kWordAndBlank).Size();
  state.counters["matches"] = static_cast<double>(matched);
}

void BM_SearchWordAndBlankFindPerSlot(benchmark::State& state) {
  const bench::ReadCounter reads(state);
  std::size_t matched = 0;
  for (auto _ : state) {
    SearchMatches matches;
    ScanDayRecords(File().data(), [&](int, const DayRecord& record) {
      CollectPerSlot(record, kWordAndBlank, matches);
      return true;
    });
    matched = matches.Size();
  }
  state.counters["matches"] = static_cast<double>(matched);
}

BENCHMARK(BM_PlainReadPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanTextsOnceInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepTextFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWordInOnePercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEmptyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchRecordsOneScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchRecordsFindPerSlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWordAndBlankOneScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWordAndBlankFindPerSlot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano
