// For every program that writes vl.dat: a write past the process's file-size
// limit (ulimit -f) fails with EFBIG, which the store reports as a full disk
// after cutting back a partial append, instead of SIGXFSZ ending the process
// mid-write with no message and a fragment of a record left behind.
#pragma once

namespace veltrano {

// Call once at start, before anything is written.
void FailWritesPastFileSizeLimit();

}  // namespace veltrano
