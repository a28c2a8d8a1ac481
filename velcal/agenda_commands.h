// The reading commands: agenda (the filled slots of a range of days), next
// (the first slot that starts from now on, or with --within every slot of the
// coming minutes) and search (the slots that hold a text, with the search
// screen's matching). None of them creates vl.dat.
#pragma once

#include "velcal/invocation.h"

namespace veltrano::velcal {

int RunAgenda(const Invocation& invocation);
int RunNext(const Invocation& invocation);
int RunSearch(const Invocation& invocation);

}  // namespace veltrano::velcal
