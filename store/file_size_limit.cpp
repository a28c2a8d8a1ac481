// SIGXFSZ ignored: the kernel then fails the write with EFBIG instead.
#include "store/file_size_limit.h"

#include <csignal>

namespace veltrano {

void FailWritesPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace veltrano
