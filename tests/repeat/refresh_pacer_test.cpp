// The progress refreshes: the first at once, then at most one per interval.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "repeat/refresh_pacer.h"

namespace veltrano {
namespace {

TEST(RefreshPacer, AtMostOneRefreshPerInterval) {
  using std::chrono::milliseconds;
  RefreshPacer::Clock::time_point now{};
  RefreshPacer pacer([&] { return now; });
  struct Step {
    int atMs;
    bool due;
  };
  const Step steps[] = {{0, true}, {1, false}, {32, false}, {33, true},
                        {40, false}, {65, false}, {66, true}, {500, true}, {501, false}};
  for (const Step& step : steps) {
    now = RefreshPacer::Clock::time_point{} + milliseconds(step.atMs);
    EXPECT_EQ(pacer.Due(), step.due) << step.atMs << " ms";
  }
}

}  // namespace
}  // namespace veltrano
