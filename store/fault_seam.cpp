// The armed fault: how many file operations remain before the failing one, and
// its errno. Disarmed after it fires.
#include "store/fault_seam.h"

namespace veltrano {
namespace {

struct ArmedFault {
  int remaining = 0;  // 0: nothing armed
  int err = 0;
};

ArmedFault armed;

}  // namespace

void FailNthFileOperation(int n, int err) { armed = n > 0 ? ArmedFault{n, err} : ArmedFault{}; }

void ClearFileFaults() { armed = {}; }

bool FileFaultArmed() { return armed.remaining > 0; }

int NextFileOperationFault() {
  if (armed.remaining == 0 || --armed.remaining > 0) return 0;
  const int err = armed.err;
  armed = {};
  return err;
}

}  // namespace veltrano
