// velcal sync --vdir DIR: the two-way sync of the book with a vdir that
// vdirsyncer pairs with a CalDAV server (see sync/sync_run.h).
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunSyncCommand(const Invocation& invocation);

}  // namespace veltrano::velcal
