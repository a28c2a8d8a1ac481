// velconv's one pass: every old day file of the data directory, in
// directory order, becomes one record of vl.dat, and is deleted only after its
// record is written and synced. Files it cannot convert (and names that are no
// files) stay where they are and are reported with the reason.
// Invariant: no old file is deleted unless vl.dat holds, byte for byte, the
// record converted from it.
#pragma once

#include <string>
#include <vector>

#include "converter/old_day_file.h"

#include "store/data_directory.h"

namespace veltrano {

// What the user sees while the pass runs: the screen, or plain lines.
class ConversionProgress {
 public:
  virtual ~ConversionProgress() = default;
  virtual void Started() = 0;
  // Nothing named *.apt at all: the pass ends here, vl.dat not even opened.
  virtual void FoundNone() = 0;
  virtual void Converting(const std::string& name) = 0;
  virtual void Ended() = 0;
};

struct ConversionReport {
  int converted = 0;      // days appended to vl.dat, their old files gone
  int alreadyStored = 0;  // old copies of days vl.dat held byte for byte: only deleted
  std::vector<FileNote> left;   // names still in place, and why
  std::vector<FileNote> notes;  // converted, but worth saying (a short or long file, an earlier run)

  bool FoundAny() const { return converted + alreadyStored > 0 || !left.empty(); }
};

// Throws IoError (naming the file and the cause) on a failed open, read, write
// or delete; what was done before stays done.
ConversionReport ConvertOldDayFiles(DataDirectory& data, ConversionProgress& progress);

// One line: the days converted, the old copies only deleted and the files left,
// each counted apart.
std::string ConversionSummary(const ConversionReport& report);

}  // namespace veltrano
