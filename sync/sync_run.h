// One `velcal sync` run between the data directory and a vdir: under the
// sync's lock on the vdir, it reads the vdir and vl.dat, plans
// (sync/sync_plan.h), writes the slots through the store's locked
// read-modify-write by day, then the files, then the state.
// Crash safety comes from that order and from the plan being idempotent: a run
// that dies anywhere leaves each slot, each file and the state whole, and the
// next run, from the old state, finishes the work without doubling anything.
// A slot that changed between the reading and its write (another copy saved
// the day) or a day that a copy began to edit meanwhile stops the writing
// before any file is touched, and the run starts over from a fresh reading.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "store/data_directory.h"
#include "sync/sync_plan.h"

namespace veltrano::sync {

inline constexpr const char* kSyncLockFileName = ".velcal-sync.lock";

struct SyncReport {
  std::vector<SyncNote> notes;
  int toBook = 0;     // slots changed
  int toVdir = 0;     // files written or removed
  int conflicts = 0;
};

// The vdir is paired with another data directory, or its state is damaged.
struct SyncRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `today` starts the year over which recurring events are looked at.
SyncReport RunSync(DataDirectory& data, const std::string& vdirPath, DayNumber today);

}  // namespace veltrano::sync
