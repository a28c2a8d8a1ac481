// The one exception type for failed file and device operations. It carries the
// program's error number (53 file not found, 61 disk full, 70 locked, ...), which
// the error screens classify. errno is mapped to those numbers in one table.
#pragma once

#include <stdexcept>
#include <string>

namespace veltrano {

class IoError : public std::runtime_error {
 public:
  IoError(int number, const std::string& what);
  // `screenNote`: one line the error screen shows below its own (a printer
  // command's complaint), so the user sees the cause while answering.
  IoError(int number, const std::string& what, std::string screenNote);
  int number() const { return number_; }
  const std::string& screenNote() const { return screenNote_; }

 private:
  int number_;
  std::string screenNote_;
};

// The program's error number for a system errno value.
int ErrorNumberFromErrno(int err);

// Throws IoError with the number mapped from err; `what` says which operation failed.
[[noreturn]] void ThrowErrno(int err, const std::string& what);

inline constexpr int kErrorDayInUse = 200;
// A record number outside 1..count (+1 for a write), and day 0, which no record
// may hold because its word marks a record emptied for deletion.
inline constexpr int kErrorBadRecordNumber = 63;
// The lock on vl.dat could not be had within the lock timeout.
inline constexpr int kErrorLocked = 70;
// No space left (or over quota, or a file that may not grow).
inline constexpr int kErrorDiskFull = 61;

}  // namespace veltrano
