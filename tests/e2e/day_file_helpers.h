// The day-file byte helpers under the names the end-to-end tests call them by.
#pragma once

#include "tests/support/day_file_bytes.h"

namespace veltrano::e2e {

using testing::MakeRecord;
using testing::ReadFileBytes;
using testing::RecordBytes;
using testing::WriteFileBytes;

}  // namespace veltrano::e2e
