// The way back from a deletion: `deleted` lists the records the deletion
// screen dropped (kept in vl.del), `restore DATE` puts the most recent one of
// that day back into vl.dat.
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunDeleted(const Invocation& invocation);
int RunRestore(const Invocation& invocation);

}  // namespace veltrano::velcal
