// The adapter class and the printer readiness test, on real files,
// directories, pipes and devices in a fresh temporary directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "console/adapter.h"
#include "printer/printer_destination.h"
#include "tests/support/scripted_terminal.h"

namespace veltrano {
namespace {

namespace fs = std::filesystem;

// Counts how often the terminal is asked about colours, so a test can tell a fresh probe from a
// remembered answer.
class CountingTerminal : public ScriptedTerminal {
 public:
  bool HasColours() override {
    ++asked;
    return ScriptedTerminal::HasColours();
  }
  int asked = 0;
};

// Runs in a fresh copy of the test program, where no adapter is known yet.
[[noreturn]] void DetectInAFreshRun(bool colours, int expectedType) {
  CountingTerminal first;
  first.SetColours(colours);
  // The second terminal gives the opposite colour answer, so probing it would show twice: in its
  // count and, for these two kinds of terminal, in the adapter type.
  CountingTerminal other;
  other.SetColours(!colours);
  const int firstAnswer = DetectAdapter(first);
  const int secondAnswer = DetectAdapter(other);
  std::cerr << "answers " << firstAnswer << ", " << secondAnswer << "; asked " << first.asked << ", "
            << other.asked << "\n";
  const bool asExpected =
      firstAnswer == expectedType && secondAnswer == expectedType && first.asked == 1 && other.asked == 0;
  // Leaves at once, without static destructors or exit handlers. The exit code is the only result
  // that reaches the parent process.
  std::_Exit(asExpected ? 0 : 1);
}

TEST(DetectAdapterTest, TheFirstAnswerOfARunHoldsForTheRestOfIt) {
  // A child that was merely forked would inherit any answer this process already remembered.
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes: a run of its own
  EXPECT_EXIT(DetectInAFreshRun(true, 7), testing::ExitedWithCode(0), "") << "a colour terminal";
  EXPECT_EXIT(DetectInAFreshRun(false, 1), testing::ExitedWithCode(0), "") << "a terminal without colours";
}

TEST(AdapterIsMonochromeTest, EveryAdapterType) {
  for (int type = 0; type <= 12; ++type) {
    // The colour types in the range are 0, 3, 5, 7 and 9 to 12; the last few show that higher
    // numbers do not count as monochrome.
    const bool monochrome = type == 1 || type == 2 || type == 4 || type == 6 || type == 8;
    EXPECT_EQ(AdapterIsMonochrome(type), monochrome) << "adapter type " << type;
  }
}

TEST(PrinterStatusGoodTest, SelectedAndNoFaultBits) {
  struct Case {
    int status;
    bool good;
  };
  // The rows fit one rule: of the low six bits, only 0x10 may be set. So 0xD0 (0x80 + 0x40 + 0x10)
  // is good, while 0x12 fails for its extra 0x02 and 0xF0 for its 0x20.
  const Case cases[] = {
      {0x10, true},  {0x90, true},  {0x50, true},  {0xD0, true},   // busy and acknowledge ignored
      {0x00, false}, {0x80, false},                                 // not selected
      {0x30, false}, {0x18, false}, {0x11, false},                  // paper out, error, time-out
      {0x12, false}, {0x14, false}, {0xFF, false}, {0xF0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrinterStatusGood(c.status), c.good) << "status " << std::hex << c.status;
  }
}

class TemporaryDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/veltrano-probes-XXXXXX";
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to create
    // files relative to the working directory.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
  }
  void TearDown() override { fs::remove_all(directory); }

  std::string Path(const std::string& name) const { return (directory / name).string(); }
  void WriteFile(const std::string& name, const std::string& contents = "") const {
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the caller probes it.
    std::ofstream(Path(name), std::ios::binary) << contents;
  }

  fs::path directory;
};

using PrinterReadyTest = TemporaryDirectoryTest;

TEST_F(PrinterReadyTest, AReportFileIsReadyAndStaysAsItWas) {
  WriteFile("report.txt", "first report\n");
  // Ready is -1 and not ready is 0, not 1 and 0.
  EXPECT_EQ(PrinterReady(Path("report.txt")), -1);
  std::ifstream report(Path("report.txt"), std::ios::binary);
  // Reads the whole file back: a probe that opened it with truncation, or wrote a test byte, would
  // show here.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(report), {}), "first report\n");
}

TEST_F(PrinterReadyTest, AReportFileNotMadeYetIsReadyButNotCreated) {
  EXPECT_EQ(PrinterReady(Path("new-report.txt")), -1);
  EXPECT_FALSE(fs::exists(Path("new-report.txt")));
}

TEST_F(PrinterReadyTest, DestinationsThatCannotBeWritten) {
  fs::create_directory(Path("folder"));
  const std::string cases[] = {
      Path("no-such-folder/report.txt"),
      Path("folder"),
      "/dev/veltrano-no-such-printer",
      "",
  };
  for (const std::string& destination : cases) {
    EXPECT_EQ(PrinterReady(destination), 0) << "destination \"" << destination << "\"";
    // The probe must not create a missing parent directory in order to succeed.
    EXPECT_FALSE(fs::exists(Path("no-such-folder")));
  }
}

TEST_F(PrinterReadyTest, APipeIsReadyOnlyWhileSomethingReadsIt) {
  ASSERT_EQ(mkfifo(Path("spool").c_str(), 0600), 0);
  // Opening a pipe for writing normally waits for a reader, and the first probe has none. The
  // default action of SIGALRM ends the process.
  alarm(20);  // a test that blocks ends here instead of hanging
  EXPECT_EQ(PrinterReady(Path("spool")), 0) << "no reader";
  // O_NONBLOCK lets the read end open although nobody writes yet. It has to stay open during the
  // second probe.
  const int reader = open(Path("spool").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(PrinterReady(Path("spool")), -1) << "with a reader";
  char unread = 0;
  // With no writer left read gives 0, and with an idle writer -1; only a byte sent by the probe
  // would give 1.
  EXPECT_LE(read(reader, &unread, 1), 0) << "nothing is sent to a pipe";
  close(reader);
  // Cancels the alarm, which would otherwise end the process during some later test.
  alarm(0);
}

TEST(PrinterReadyDeviceTest, TheNullDeviceIsReady) { EXPECT_EQ(PrinterReady("/dev/null"), -1); }

// No such command exists, so the answer says nothing about whether the command can be run.
TEST(PrinterReadyDeviceTest, ACommandIsReady) { EXPECT_EQ(PrinterReady("|no-such-command"), -1); }

// Sets an environment variable for the test's length, or removes it (null).
class ScopedVariable {
 public:
  // Only the pointer to the name is kept, so the name must outlive this object; the tests pass
  // literals.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copies the old value, because the pointer from getenv may become invalid once the variable
    // is changed below.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable was not set at all, which the destructor must tell apart from a
  // variable set to an empty text.
  std::optional<std::string> saved_;
};

// VELTRANO_PRINTER first; then /dev/lp0 where it can be written (not on a
// machine without a parallel port, like the test machines); then lp on PATH;
// else /dev/lp0, the device fault.
TEST_F(PrinterReadyTest, TheDefaultDestination) {
  // Asked at run time, so the test holds on machines with and without a writable port.
  const bool portHere = ::access(kDefaultPrinter, W_OK) == 0;
  const fs::path bin = directory / "bin";
  fs::create_directory(bin);
  std::ofstream(bin / "lp") << "#!/bin/sh\n";
  fs::permissions(bin / "lp", fs::perms::owner_all);
  {
    ScopedVariable chosen("VELTRANO_PRINTER", "|lp -d office");
    EXPECT_EQ(DefaultPrinterDestination(), "|lp -d office");
  }
  // Lives to the end of the test. The variables declared after it are destroyed first, so this
  // one, going last, puts back the value from before the test.
  ScopedVariable unset("VELTRANO_PRINTER", nullptr);
  {
    // Replaces PATH entirely, so an lp installed on the machine cannot influence the answer.
    ScopedVariable path("PATH", bin.c_str());
    EXPECT_EQ(DefaultPrinterDestination(), portHere ? kDefaultPrinter : kSpoolerPrinter);
  }
  ScopedVariable empty("VELTRANO_PRINTER", "");
  // This directory is never created, so no lp can be found in it.
  ScopedVariable path("PATH", (directory / "nothing-here").c_str());
  EXPECT_EQ(DefaultPrinterDestination(), kDefaultPrinter);
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// A command whose program is lp or lpr is the spooler: a PDF; a device, a
// file and every other command get the code page's bytes; a chosen format
// holds for any destination. Only the default spooler command loses "-o raw".
TEST(PrintFormatTest, TheSpoolerGetsAPdfAndEverythingElseItsBytes) {
  const struct {
    const char* destination;
    PrintFormat format;
  } cases[] = {
      {kSpoolerPrinter, PrintFormat::Pdf},       {"|lp -d office", PrintFormat::Pdf},
      {"| /usr/bin/lpr -P office", PrintFormat::Pdf}, {"|lp", PrintFormat::Pdf},
      {"|enscript -B", PrintFormat::Raw},        {"|lpq", PrintFormat::Raw},
      {"|help", PrintFormat::Raw},               {"|LP=1 cat", PrintFormat::Raw},
      {"/dev/lp0", PrintFormat::Raw},            {"lp", PrintFormat::Raw},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.destination);
    EXPECT_EQ(PrintFormatFor(each.destination, std::nullopt), each.format);
    EXPECT_EQ(PrintFormatFor(each.destination, PrintFormat::Text), PrintFormat::Text);
  }
  EXPECT_EQ(PrintFormatNamed("pdf"), PrintFormat::Pdf);
  EXPECT_EQ(PrintFormatNamed("text"), PrintFormat::Text);
  EXPECT_EQ(PrintFormatNamed("raw"), PrintFormat::Raw);
  EXPECT_EQ(PrintFormatNamed("PDF"), std::nullopt);

  EXPECT_EQ(DestinationForFormat(kSpoolerPrinter, PrintFormat::Pdf), "|lp -s");
  EXPECT_EQ(DestinationForFormat(kSpoolerPrinter, PrintFormat::Text), "|lp -s");
  EXPECT_EQ(DestinationForFormat(kSpoolerPrinter, PrintFormat::Raw), kSpoolerPrinter);
  EXPECT_EQ(DestinationForFormat("|lp -d office -o raw", PrintFormat::Pdf), "|lp -d office -o raw")
      << "a command of the user's own runs as written";
}

}  // namespace
}  // namespace veltrano
