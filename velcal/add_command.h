// velcal add DATE TIME TEXT...: one appointment written from the shell into
// the slot of its quarter hour, as the editor would take it typed.
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunAdd(const Invocation& invocation);

}  // namespace veltrano::velcal
