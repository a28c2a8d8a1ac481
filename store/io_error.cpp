// The one exception type for failed file and device operations, and the one
// table that turns a system errno into the program's error number. Every errno
// the table does not name becomes 75 (path/file access error).
#include "store/io_error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace veltrano {
namespace {

struct ErrnoMapping {
  int err;
  int number;
};

// The numbers' classes decide what the user is offered: 24/25/57/68 device
// ([R]etry), 70 locked ([R]etry), 52-55/61/64/67/71-76 file (fatal), 58 other.
constexpr ErrnoMapping kErrnoTable[] = {
    {ENOENT, 53},        // file not found
    {ENOSPC, 61},        // disk full
    {EDQUOT, 61},        // over quota: full as far as this user goes
    {EFBIG, 61},         // the file may not grow further
    {EACCES, 70},        // permission denied
    {EPERM, 70},         //
    {EAGAIN, 70},        // locked by another copy
    {EWOULDBLOCK, 70},   //
    {ENOLCK, 70},        // the lock service is out of locks: try again
    {ETXTBSY, 70},       // held by another program
    {EROFS, 70},         // a read-only drive refuses like a read-only file
    {ESTALE, 70},        // another copy replaced the file: reopening finds the new one
    {EIO, 57},           // device I/O error
    {EBUSY, 25},         // device fault
    {ENXIO, 25},         //
    {ENODEV, 25},        //
    {ETIMEDOUT, 24},     // device timeout
    {ENAMETOOLONG, 64},  // bad file name
    {EINVAL, 64},        // at open, a name the drive cannot hold
    {EILSEQ, 64},        //
    {ENOTDIR, 76},       // path not found
    {ELOOP, 76},         //
    {EMFILE, 67},        // too many files
    {ENFILE, 67},        //
    {EBADF, 52},         // bad file number
    {EEXIST, 58},        // file already exists
    {EXDEV, 74},         // rename across disks
    {ENOMEDIUM, 71},     // disk not ready
    {ENOMEM, 7},         // out of memory
};

constexpr int kOtherFileError = 75;

}  // namespace

IoError::IoError(int number, const std::string& what)
    : std::runtime_error(what), number_(number) {}

IoError::IoError(int number, const std::string& what, std::string screenNote)
    : std::runtime_error(what), number_(number), screenNote_(std::move(screenNote)) {}

int ErrorNumberFromErrno(int err) {
  for (const auto& mapping : kErrnoTable) {
    if (mapping.err == err) return mapping.number;
  }
  return kOtherFileError;
}

void ThrowErrno(int err, const std::string& what) {
  throw IoError(ErrorNumberFromErrno(err), what + ": " + std::strerror(err));
}

}  // namespace veltrano
