// A device that takes some kilobytes and then fails, as a full disk or a
// printer that stalls would: the test process's file-size limit, with SIGXFSZ
// ignored so that the write past it fails (EFBIG) instead of killing the test.
// Works as root and not. The limit and the signal are put back at the end.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace veltrano::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit changed = saved_;
    changed.rlim_cur = limit;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &changed), 0);
  }
  ~FileSizeLimit() {
    Lift();
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Room made: files may grow as before.
  void Lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace veltrano::testing
