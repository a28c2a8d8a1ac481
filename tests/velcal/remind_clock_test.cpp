// The system clock's one sleep: a wake time already past (even the epoch,
// which a zero would turn into a disarmed timer) ends it at once, and so does
// a change on the watched descriptor while the wake time is far ahead.
#include <gtest/gtest.h>

#include <unistd.h>

#include "velcal/remind_clock.h"

namespace veltrano::velcal {
namespace {

TEST(SystemClock, APastWakeTimeOrAChangeEndsTheSleepAtOnce) {
  SystemClock clock;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  for (const Seconds past : {clock.Now() - 5, Seconds{0}}) {
    EXPECT_TRUE(clock.Sleep(past, ends[0])) << past;
  }
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  EXPECT_TRUE(clock.Sleep(clock.Now() + 3600, ends[0]));
  EXPECT_TRUE(clock.Sleep(std::nullopt, ends[0])) << "no wake time: only the change";
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace veltrano::velcal
