// The printer readiness test. Invariants: the test never blocks and never
// creates or changes a file; only a parallel-port printer whose status is good
// is sent anything (one blank and one backspace, which print nothing).
//
// Destinations: a parallel-port device (it answers LPGETSTATUS) is ready when
// its status is good before and after each of the two characters; any other
// destination that exists (a file reports are appended to, a pipe with a
// reader, another device) is ready when it opens for writing at once; a
// command ("|lp") is always ready. A file
// that does not exist yet is ready when its directory exists and may be written
// to, since printing creates it; a missing name under /dev is a missing device
// and never ready.
#include "printer/printer_destination.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "printer/program_path.h"

namespace veltrano {
namespace {

constexpr int kReady = -1;
constexpr int kNotReady = 0;

// Status bits in the form the good-status rule reads.
constexpr int kTimedOut = 0x01;
constexpr int kUnusedBits = 0x06;
constexpr int kIoError = 0x08;
constexpr int kSelected = 0x10;
constexpr int kOutOfPaper = 0x20;

// The port's own register has bits 0-2 unused and the error and acknowledge
// lines active low; the rule expects them clear and active high.
constexpr int kPortStatusMask = 0xF8;
constexpr int kActiveLowLines = LP_PERRORP | LP_PACK;

class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

// The status of a parallel port in the rule's form; empty when the open
// destination is not a parallel port.
std::optional<int> PortStatus(int descriptor) {
  int raw = 0;
  if (ioctl(descriptor, LPGETSTATUS, &raw) != 0) return std::nullopt;
  return (raw & kPortStatusMask) ^ kActiveLowLines;
}

// Sends one character and reads the status after it; a character the port
// does not take at once counts as a time-out.
bool SendAndCheck(int descriptor, char character) {
  const bool sent = write(descriptor, &character, 1) == 1;
  const std::optional<int> status = PortStatus(descriptor);
  return sent && status && PrinterStatusGood(*status);
}

int ParallelPortReady(int descriptor, int status) {
  if (!PrinterStatusGood(status)) return kNotReady;
  if (!SendAndCheck(descriptor, ' ')) return kNotReady;
  return SendAndCheck(descriptor, '\b') ? kReady : kNotReady;
}

bool IsCharacterDevice(int descriptor) {
  struct stat status{};
  return fstat(descriptor, &status) == 0 && S_ISCHR(status.st_mode);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool NamesDevice(std::string_view path) { return path.starts_with("/dev/"); }

int MissingDestinationReady(const std::string& destination) {
  if (NamesDevice(destination)) return kNotReady;
  const std::string directory = DirectoryOf(destination);
  struct stat status{};
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return kNotReady;
  return access(directory.c_str(), W_OK | X_OK) == 0 ? kReady : kNotReady;
}

}  // namespace

std::string DefaultPrinterDestination() {
  const char* chosen = std::getenv("VELTRANO_PRINTER");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  if (access(kDefaultPrinter, W_OK) == 0) return kDefaultPrinter;
  if (ProgramOnPath("lp")) return kSpoolerPrinter;
  return kDefaultPrinter;
}

namespace {

struct FormatName {
  const char* name;
  PrintFormat format;
};

constexpr FormatName kFormatNames[] = {
    {"raw", PrintFormat::Raw}, {"text", PrintFormat::Text}, {"pdf", PrintFormat::Pdf}};

constexpr const char* kSpoolerPrograms[] = {"lp", "lpr"};

// The program a shell command starts with, without its directory
// ("|/usr/bin/lp -d office" gives "lp"); empty where the first word is an
// assignment, a redirection or anything a shell would read otherwise.
std::string ProgramOfCommand(const std::string& destination) {
  const std::size_t start = destination.find_first_not_of(" \t", 1);
  if (start == std::string::npos) return "";
  const std::size_t end = destination.find_first_of(" \t;|&<>()", start);
  std::string word = destination.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (word.find_first_of("=\"'$`\\") != std::string::npos) return "";
  const std::size_t slash = word.rfind('/');
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

}  // namespace

std::optional<PrintFormat> PrintFormatNamed(std::string_view name) {
  for (const FormatName& entry : kFormatNames) {
    if (name == entry.name) return entry.format;
  }
  return std::nullopt;
}

PrintFormat PrintFormatFor(const std::string& destination, std::optional<PrintFormat> chosen) {
  if (chosen) return *chosen;
  if (!IsPrinterCommand(destination)) return PrintFormat::Raw;
  const std::string program = ProgramOfCommand(destination);
  for (const char* spooler : kSpoolerPrograms) {
    if (program == spooler) return PrintFormat::Pdf;
  }
  return PrintFormat::Raw;
}

std::string DestinationForFormat(const std::string& destination, PrintFormat format) {
  if (destination == kSpoolerPrinter && format != PrintFormat::Raw) return kSpoolerCommand;
  return destination;
}

bool PrinterStatusGood(int status) {
  constexpr int kMustBeClear = kOutOfPaper | kIoError | kTimedOut | kUnusedBits;
  return (status & kSelected) != 0 && (status & kMustBeClear) == 0;
}

int PrinterReady(const std::string& destination) {
  if (destination.empty()) return kNotReady;
  // A command's readiness is its exit status, known only once it has printed.
  if (IsPrinterCommand(destination)) return kReady;
  const OpenFile file(open(destination.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? MissingDestinationReady(destination) : kNotReady;
  if (IsCharacterDevice(file.get())) {
    if (const std::optional<int> status = PortStatus(file.get())) return ParallelPortReady(file.get(), *status);
  }
  return kReady;
}

}  // namespace veltrano
