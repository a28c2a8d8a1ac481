// A seam for tests: make the n-th file operation of the store from now on fail
// with a chosen errno, once. Every store file operation (open, stat, lock, read,
// write, sync, close, unlink, rename) asks NextFileOperationFault first.
// Invariant: with no fault armed, nothing fails that would not fail anyway.
#pragma once

namespace veltrano {

// n = 1 fails the very next file operation. Replaces any fault armed before.
void FailNthFileOperation(int n, int err);
void ClearFileFaults();
// Whether the armed fault has yet to fire.
bool FileFaultArmed();

// For the store's file operations: the errno this operation must fail with, or 0.
int NextFileOperationFault();

}  // namespace veltrano
