// Putting one converted day into vl.dat under the store's exclusive lock, so
// that copies of veltrano saving at the same moment lose nothing: append it,
// unless the day already has a record.
// Invariant: an appended record is synced and the file closed (a full disk that
// shows only there is reported) before success is reported; a failed append
// leaves no fragment of a record behind.
#pragma once

#include <string>

#include "store/data_directory.h"
#include "store/day_record.h"

namespace veltrano {

enum class Placement {
  Appended,        // written as the new last record
  AlreadyThere,    // the day's record is byte for byte this one (an interrupted run)
  DayHasOtherData, // the day's record differs; nothing written
};

Placement PlaceConvertedDay(DataDirectory& data, const DayRecord& record);

}  // namespace veltrano
