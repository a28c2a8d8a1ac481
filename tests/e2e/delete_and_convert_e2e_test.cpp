// The real programs: veltrano's F4 deleting the first listed day through a
// real terminal, and velconv converting three old files, on a terminal (its
// progress screen read through libvterm) and without one (plain lines on a pipe).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/vterm_harness.h"
#include "tests/support/scratch_directory.h"

namespace veltrano::e2e {
namespace {

constexpr int kRecordBytes = 4357;
const VTermKey kF4 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(4));
const VTermKey kF10 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(10));

std::string ReadBytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Record(int day, const std::string& firstSlot) {
  std::string record(kRecordBytes, ' ');
  record[0] = static_cast<char>(day & 0xFF);
  record[1] = static_cast<char>((day >> 8) & 0xFF);
  record.replace(2, firstSlot.size(), firstSlot);
  return record;
}

class DeleteAndConvertE2eTest : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch_{"veltrano-e2e-delete"};
  const std::filesystem::path& directory_ = scratch_.path();
};

TEST_F(DeleteAndConvertE2eTest, F4EnterOnTheFirstDayThenF10DeletesExactlyThatDay) {
  const std::string first = Record(5453, "FIRST");
  const std::string second = Record(5454, "SECOND");
  const std::string third = Record(61, "THIRD");
  WriteBytes(directory_ / "vl.dat", first + second + third);

  LaunchOptions options;
  options.argv = {"faketime", "1994-12-05 10:00:00", VELTRANO_BINARY};
  options.workingDirectory = directory_.string();
  TerminalSession session(options);
  ASSERT_TRUE(session.ExpectText("V E L T R A N O"));
  session.Type("x");
  ASSERT_TRUE(session.ExpectText("F4/Delete"));
  session.Press(kF4);
  ASSERT_TRUE(session.Expect(
      [&] {
        return session.Text(3, 3, 12) == "12-05-1994" && session.Text(4, 3, 12) == "12-06-1994" &&
               session.Text(5, 3, 12) == "03-01-1980";
      },
      "the three days listed in file order"));
  EXPECT_TRUE(session.ScreenContains("Delete Record(s)"));
  session.Press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.Expect([&] { return session.Text(3, 3, 12) == "12-06-1994"; },
                             "the list without the deleted day"));
  session.Press(kF10);
  ASSERT_TRUE(session.Expect([&] { return !session.ScreenContains("Delete Record(s)"); },
                             "back on the main screen"));
  ASSERT_TRUE(session.ExpectText("F4/Delete"));
  EXPECT_EQ(ReadBytes(directory_ / "vl.dat"), second + third);
  EXPECT_FALSE(std::filesystem::exists(directory_ / "vl.tmp"));
  // The main screen discards keys typed before it waits again: quit until it has.
  std::optional<int> status;
  for (int attempt = 0; attempt < 20 && !status; ++attempt) {
    session.Press(kF10);
    status = session.WaitForExit(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(status, 0);
}

// Three old day files, each 65 records of 67 bytes.
void WriteOldFiles(const std::filesystem::path& directory) {
  for (const char* name : {"3652.apt", "3653.APT", "5453.apt"}) {
    std::string bytes;
    for (int k = 1; k <= 65; ++k) {
      std::string slot = std::string(name) + " line " + std::to_string(k);
      slot.resize(67, ' ');
      bytes += slot;
    }
    WriteBytes(directory / name, bytes);
  }
}

void ExpectThreeDaysConverted(const std::filesystem::path& directory) {
  const std::string bytes = ReadBytes(directory / "vl.dat");
  EXPECT_EQ(bytes.size(), 3u * kRecordBytes);
  for (const char* name : {"3652.apt", "3653.APT", "5453.apt"}) {
    EXPECT_FALSE(std::filesystem::exists(directory / name)) << name;
    EXPECT_NE(bytes.find(std::string(name) + " line 65"), std::string::npos) << name;
  }
}

TEST_F(DeleteAndConvertE2eTest, VelconvOnATerminalConvertsThreeOldFiles) {
  WriteOldFiles(directory_);
  LaunchOptions options;
  options.argv = {VELCONV_BINARY};
  options.workingDirectory = directory_.string();
  TerminalSession session(options);
  ASSERT_TRUE(session.ExpectText("Conversion Ended . . ."));
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectThreeDaysConverted(directory_);
}

TEST_F(DeleteAndConvertE2eTest, VelconvWithoutATerminalPrintsPlainLines) {
  WriteOldFiles(directory_);
  WriteBytes(directory_ / "0.apt", "");
  const std::string command =
      "cd '" + directory_.string() + "' && '" + VELCONV_BINARY + "' </dev/null 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;  // 0.apt left
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "escape sequences on a pipe";
  EXPECT_EQ(output.rfind("Conversion Started . . .\n", 0), 0u) << output;
  EXPECT_NE(output.find("Converting File: 3653.APT\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Conversion Ended . . .\n"), std::string::npos) << output;
  EXPECT_NE(output.find("0.apt: not converted"), std::string::npos) << output;
  ExpectThreeDaysConverted(directory_);
  EXPECT_TRUE(std::filesystem::exists(directory_ / "0.apt"));

  std::FILE* help = ::popen(("'" + std::string(VELCONV_BINARY) + "' --help").c_str(), "r");
  ASSERT_NE(help, nullptr);
  std::string helpText;
  while (std::fgets(buffer, sizeof buffer, help) != nullptr) helpText += buffer;
  EXPECT_EQ(::pclose(help), 0);
  EXPECT_NE(helpText.find("Usage: velconv"), std::string::npos);
}

}  // namespace
}  // namespace veltrano::e2e
