// vl.dat replaced by something that is no file of records: a FIFO (whose open
// for reading would wait for a writer for ever) or a directory. Every
// operation refuses it with a file error, at once, and leaves it as it is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "store/compaction.h"
#include "store/day_file.h"
#include "store/record_scan.h"
#include "store_fixture.h"

namespace veltrano {
namespace {

using testing::Data;
using testing::DayFile;
using testing::ErrorNumberOf;

constexpr int kHung = -1;

// The error number `operation` ends with in a child process, or kHung when it
// has not ended within a few seconds (the child is then killed).
int ErrorNumberInChild(const std::function<void()>& operation) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(ErrorNumberOf(operation) & 0xff);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return kHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kHung;
}

class PlantedDayFileTest : public testing::StoreTest {};

TEST_F(PlantedDayFileTest, ADayFileThatIsNoRegularFileIsRefusedAtOnce) {
  DayRecord record;
  const struct {
    const char* what;
    std::function<void()> operation;
  } operations[] = {
      {"find", [&] { FindDayRecord(Data(), 10, record); }},
      {"count", [] { CountDayRecords(Data()); }},
      {"scan", [] { ScanDayRecords(Data(), [](int, const DayRecord&) { return true; }); }},
      {"save", [] { UpdateDayRecord(Data(), 20, [](DayRecord& r) { r.At(1).Assign("x"); }); }},
      {"delete", [] { DeleteDayRecord(Data(), 1, 10); }},
  };
  const struct {
    const char* what;
    bool (*plant)(const std::string&);
    bool (*stillThere)(const std::string&);
  } planted[] = {
      {"a FIFO", [](const std::string& n) { return ::mkfifo(n.c_str(), 0666) == 0; },
       [](const std::string& n) { return std::filesystem::is_fifo(n); }},
      {"a directory", [](const std::string& n) { return std::filesystem::create_directory(n); },
       [](const std::string& n) { return std::filesystem::is_directory(n); }},
  };
  for (const auto& p : planted) {
    ASSERT_TRUE(p.plant(DayFile())) << p.what;
    for (const auto& o : operations) {
      SCOPED_TRACE(std::string(p.what) + ", " + o.what);
      const int error = ErrorNumberInChild(o.operation);
      EXPECT_NE(error, kHung);
      EXPECT_NE(error, 0) << "it was used as vl.dat";
      EXPECT_TRUE(p.stillThere(DayFile()));
    }
    std::filesystem::remove(DayFile());
  }
}

}  // namespace
}  // namespace veltrano
