// Appending to the printer destination: a report file created and then
// appended to, a destination in a missing directory, a FIFO without a reader
// and one whose reader never reads (the write gives up at its deadline).
#include "printing/printer_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "store/io_error.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/day_file_bytes.h"

namespace veltrano {
namespace {

using testing::ReadFileBytes;
using testing::ScratchDirectory;

int DeviceFaultOf(const std::string& destination, const std::string& text) {
  try {
    AppendToPrinter(destination, text);
  } catch (const IoError& error) {
    return error.number();
  }
  return 0;
}

class PrinterOutputTest : public ::testing::Test {
 protected:
  ~PrinterOutputTest() override { SetPrinterWriteTimeout(saved_); }
  std::string PathOf(const std::string& name) const { return (scratch.path() / name).string(); }

  ScratchDirectory scratch;
  std::chrono::milliseconds saved_ = PrinterWriteTimeout();
};

TEST_F(PrinterOutputTest, AFileIsCreatedThenAppendedTo) {
  const std::string report = PathOf("report.txt");
  AppendToPrinter(report, "FIRST\r\n");
  AppendToPrinter(report, "SECOND\r\n");
  EXPECT_EQ(ReadFileBytes(report), "FIRST\r\nSECOND\r\n");
}

TEST_F(PrinterOutputTest, AnUnreachableDestinationIsADeviceFault) {
  EXPECT_EQ(DeviceFaultOf(PathOf("missing/report.txt"), "TEXT"), kErrorDeviceFault);
  const std::string fifo = PathOf("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(DeviceFaultOf(fifo, "TEXT"), kErrorDeviceFault);  // nobody at the other end
}

// A reader that takes nothing: the pipe fills, and the write gives up at its
// deadline instead of waiting for ever.
TEST_F(PrinterOutputTest, ADeviceThatTakesNothingTimesOut) {
  const std::string fifo = PathOf("printer");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  SetPrinterWriteTimeout(std::chrono::milliseconds(100));
  EXPECT_EQ(DeviceFaultOf(fifo, std::string(1 << 20, 'x')), kErrorDeviceFault);
  ::close(reader);
}

}  // namespace
}  // namespace veltrano
