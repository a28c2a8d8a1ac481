// Shared helpers of the store tests: a fresh temporary directory and the data
// directory made on it for one test (Data(), reached from any helper or
// lambda of the test, and from its forked children), raw file bytes, records made from a day and a
// text, the error number of a failing operation, and real child processes
// started together.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "store/data_directory.h"
#include "store/day_file.h"
#include "store/fault_seam.h"
#include "store/file_lock.h"
#include "store/io_error.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/store_access.h"

namespace veltrano::testing {

// The running test's data directory.
inline DataDirectory*& CurrentData() {
  static DataDirectory* data = nullptr;
  return data;
}
inline DataDirectory& Data() { return *CurrentData(); }
// Its vl.dat as a path, for the raw reads and writes that bypass the store.
inline std::string DayFile() { return Data().DayFilePath(); }
// Another file in it, likewise.
inline std::string PathIn(const std::string& name) { return Data().PathOf(name); }

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    lockTimeout_ = LockTimeout();
    data_ = std::make_unique<DataDirectory>(directory_.string());
    CurrentData() = data_.get();
  }

  void TearDown() override {
    ClearFileFaults();
    SetLockTimeout(lockTimeout_);
    CurrentData() = nullptr;
    data_.reset();
    std::filesystem::remove_all(directory_);
  }

  std::filesystem::path directory_;
  std::unique_ptr<DataDirectory> data_;
  std::chrono::milliseconds lockTimeout_{};
};

// The error number `operation` failed with, or 0 when it succeeded.
inline int ErrorNumberOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const IoError& error) {
    return error.number();
  }
  return 0;
}

// A vl.dat holding one record per day, each with "day <n>" in slot 1.
inline void WriteDays(const std::string& name, const std::vector<DayNumber>& days) {
  std::string bytes;
  for (DayNumber day : days) bytes += RecordBytes(MakeRecord(day, "day " + std::to_string(day)));
  WriteFileBytes(name, bytes);
}

inline std::vector<DayNumber> DaysInFile(DataDirectory& data) {
  std::vector<DayNumber> days;
  for (int r = 1, count = CountDayRecords(data); r <= count; ++r) {
    days.push_back(ReadDayRecord(data, r).Day());
  }
  return days;
}

// Bytes this process has read from files so far (the kernel's count, so what a
// store call reads can be measured without a seam); nothing when the system
// does not say.
inline std::optional<std::uint64_t> BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

// What `operation` read, less what asking the kernel costs (measured alongside);
// nothing when the system does not say.
inline std::optional<std::uint64_t> BytesReadBy(const std::function<void()>& operation) {
  const auto first = BytesReadSoFar();
  const auto before = BytesReadSoFar();
  operation();
  const auto after = BytesReadSoFar();
  if (!first || !before || !after) return std::nullopt;
  return *after - *before - (*before - *first);
}

// A meeting point for forked children (memory shared across fork): each one
// that arrives waits until `count` have arrived, so a winner keeps what it won
// (a marker's lock) until every rival has made its attempt.
class ChildBarrier {
 public:
  explicit ChildBarrier(int count) : count_(count) {
    void* memory = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::runtime_error("mmap failed");
    arrived_ = new (memory) std::atomic<int>(0);
  }
  ~ChildBarrier() { ::munmap(arrived_, sizeof(std::atomic<int>)); }
  ChildBarrier(const ChildBarrier&) = delete;
  ChildBarrier& operator=(const ChildBarrier&) = delete;

  // Bounded, so that a child that died before arriving cannot hang the others.
  void ArriveAndWait() {
    arrived_->fetch_add(1);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (arrived_->load() < count_ && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  int count_;
  std::atomic<int>* arrived_;
};

// Forks `count` children that all start `body` at the same moment (they wait
// for the parent to close a pipe) and returns their exit codes in order.
inline std::vector<int> RunTogether(int count, const std::function<int(int)>& body) {
  int gate[2];
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char unused;
      while (::read(gate[0], &unused, 1) > 0) {
      }
      int code = 99;
      try {
        code = body(i);
      } catch (...) {
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
      codes.push_back(-1);
      continue;
    }
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

}  // namespace veltrano::testing
