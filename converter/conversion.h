// velconv's one pass: every old day file of the current directory, in
// directory order, becomes one record of vl.dat, and is deleted only after its
// record is written and synced. Files it cannot convert stay where they are
// and are reported with the reason.
// Invariant: no old file is deleted unless vl.dat holds, byte for byte, the
// record converted from it.
#pragma once

#include <string>
#include <vector>

namespace veltrano {

// What the user sees while the pass runs: the screen, or plain lines.
class ConversionProgress {
 public:
  virtual ~ConversionProgress() = default;
  virtual void Started() = 0;
  // No old day files at all: the pass ends here, vl.dat not even opened.
  virtual void FoundNone() = 0;
  virtual void Converting(const std::string& name) = 0;
  virtual void Ended() = 0;
};

struct FileNote {
  std::string name;
  std::string why;
};

struct ConversionReport {
  int converted = 0;            // days now in vl.dat whose old file is gone
  std::vector<FileNote> left;   // old files still in place, and why
  std::vector<FileNote> notes;  // converted, but worth saying (a longer file, an earlier run)
};

// Throws IoError (naming the file and the cause) on a failed open, read, write
// or delete; what was done before stays done.
ConversionReport ConvertOldDayFiles(const std::string& fileName, ConversionProgress& progress);

}  // namespace veltrano
