// Output to the printer destination, for the schedule report and the
// calculator's tape alike. A destination is either
//   - a path: a device (/dev/lp0), a FIFO or a file, opened for appending (a
//     file that is not there yet is created), once per Flush; a symbolic
//     link there is followed only when it is this user's or root's; or
//   - "|COMMAND": COMMAND run by /bin/sh -c, reading the text on its input;
//     one command per job (a report, or the tape while it is switched on),
//     and the job is printed when the command exits with status 0.
// Every byte, the close and the command's exit status are checked.
//
// Invariants: any failure -- no device, no permission, a full disk, a printer
// that is off or takes nothing for the write timeout, a command that cannot be
// started or exits non-zero -- is IoError 25, the device fault the user can
// [R]etry, and nothing blocks for longer than the timeout. A retry resumes at
// the first byte the device did not take; only where that can no longer be
// known (the path now names another file, the file was cut shorter, the
// command's job is gone) does the job start again from its first byte. A
// destination that is a file the program keeps in the data directory (vl.dat,
// through a link or not, a marker, vl.tmp ...) is refused, never written.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_destination.h"
#include "printing/command_complaint.h"
#include "store/file_ops.h"

namespace veltrano {

inline constexpr int kErrorDeviceFault = 25;

// Where a path destination's bytes went, to tell on a retry whether it is
// still the same file, as long as it was.
struct DestinationIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool regularFile = false;
  off_t size = 0;  // of a regular file, after the last byte it took
};

class PrinterOutput {
 public:
  // `dataDirectory` holds the files a destination may never be. `format` is
  // what the destination is sent: a PDF job is drawn, and sent, at Finish.
  explicit PrinterOutput(std::string destination, std::string dataDirectory = ".",
                         PrintFormat format = PrintFormat::Raw);
  // A command still running is killed, with all it started, before its input
  // ends: a job never finished is abandoned, never printed in part.
  ~PrinterOutput();
  PrinterOutput(const PrinterOutput&) = delete;
  PrinterOutput& operator=(const PrinterOutput&) = delete;

  const std::string& destination() const { return destination_; }

  // Adds text (the code page's bytes) to the job; nothing is sent yet.
  void Add(std::string_view text);
  // Sends what the device has not taken (of a PDF job: nothing before
  // Finish). Throws IoError 25; call again to retry.
  void Flush();
  // Flush, then ends the job: a command gets the end of its input and must
  // exit 0 (an empty job runs no command). Throws IoError 25; call again to retry.
  void Finish();
  // Drops the job unprinted (the tape switched off after a fault).
  void Abandon();

  // The bytes of the job the device has taken (for tests and the curious).
  std::size_t Taken() const { return taken_; }

 private:
  bool IsCommand() const;
  void Send();
  void FlushToPath();
  void FlushToCommand();
  void StartCommand();
  void StopCommand();
  std::string WhyInputClosed();
  [[noreturn]] void CommandFault(const std::string& what);

  std::string destination_;
  std::string dataDirectory_;
  PrintFormat format_;
  std::string pages_;       // a PDF job's text, drawn at Finish
  std::string job_;         // the bytes of the job not yet known to be printed
  std::size_t taken_ = 0;   // how much of job_ the device took
  DestinationIdentity identity_;
  pid_t child_ = -1;        // the running command, or -1
  FileHandle input_;        // the write end of its input
  CommandComplaint complaint_;  // its standard error, for the fault's reason
};

// Prints `text` through a PrinterOutput of its own (the code page's bytes). Throws IoError 25; a retry
// starts again from the first byte (use PrinterOutput to resume instead).
void AppendToPrinter(const std::string& destination, std::string_view text);

// The causes of this run's printer faults, each once, in order: the program
// says them on stderr once its screen is gone, since the error line has room
// for "Device Fault" only (a queue lp does not know, a destination refused as
// a file of the data directory).
std::vector<std::string> PrinterFaultsThisRun();

// How long a device that takes no bytes, or a command that does not end, is
// waited for (5 seconds unless changed).
std::chrono::milliseconds PrinterWriteTimeout();
void SetPrinterWriteTimeout(std::chrono::milliseconds timeout);

}  // namespace veltrano
