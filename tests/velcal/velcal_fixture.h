// velcal run in-process on a data directory of the test's own, named with
// --data (the current directory is left alone, so file arguments are given
// as absolute paths through In), with the clock pinned, its output and
// messages captured; vl.dat read and written through the store.
#pragma once

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "store/day_file.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/stream_text.h"
#include "velcal/commands.h"
#include "tests/support/found_record.h"

namespace veltrano::velcal::testing {

struct VelcalRun {
  int status;
  std::string out;
  std::string err;
};

// The days of the tests: 2027-01-01 is a Friday.
inline DayNumber Day(const char* mmddyyyy) { return ParseDate(mmddyyyy); }

class VelcalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }

  // Runs on the test's directory unless the arguments name a data directory.
  VelcalRun Velcal(std::vector<std::string> arguments) const {
    if (arguments.empty() || (arguments.front() != "--data" && arguments.front() != "-d")) {
      arguments.insert(arguments.begin(), {"--data", directory_.path().string()});
    }
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunVelcal(arguments, now_, out, err);
    std::string outText = veltrano::testing::DrainedText(out);
    return {status, outText, veltrano::testing::DrainedText(err)};
  }

  // A file of the test's directory, by absolute path.
  std::string In(const std::string& name) const { return (directory_.path() / name).string(); }

  std::string DayFile() const { return (directory_.path() / "vl.dat").string(); }

  void Store(DayNumber day, SlotIndex slot, const std::string& text) const {
    UpdateDayRecord(data_, day, [&](DayRecord& record) { record.At(slot).Assign(text); });
  }
  std::string SlotText(DayNumber day, SlotIndex slot) const {
    DayRecord record;
    if (FindDayRecordInto(data_, day, record) == 0) return "(no record)";
    const std::string_view text = record.At(slot).View();
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
  }

  veltrano::testing::ScratchDirectory directory_{"velcal"};
  mutable DataDirectory data_{directory_.path().string()};
  LocalNow now_{Day("01-01-2027"), 8 * 60};
};

}  // namespace veltrano::velcal::testing
