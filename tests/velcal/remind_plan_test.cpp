// The reminder's rounds as a pure calculation: times are plain seconds, the
// appointments are handed in, nothing sleeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "velcal/remind_plan.h"

namespace veltrano::velcal {
namespace {

constexpr Seconds kMinute = 60;
constexpr Seconds kHour = 60 * kMinute;
constexpr Seconds k0800 = 1'800'000'000 - 1'800'000'000 % (24 * kHour) + 8 * kHour;  // a day's 08:00

Appointment At(Seconds start, std::string text = "") {
  const SlotIndex slot = static_cast<SlotIndex>((start - k0800) / (15 * kMinute) + 5);
  return {1000, slot, text.empty() ? "SLOT " + std::to_string(slot) : text, start};
}

// Quarter hours from `first` to `last`, as the book would hand them in.
std::vector<Appointment> Quarters(Seconds first, Seconds last) {
  std::vector<Appointment> all;
  for (Seconds start = first; start <= last; start += 15 * kMinute) all.push_back(At(start));
  return all;
}

std::vector<Seconds> Starts(const std::vector<Appointment>& appointments) {
  std::vector<Seconds> starts;
  for (const Appointment& a : appointments) starts.push_back(a.startsAt);
  return starts;
}

// Rounds at every wake time the plan names, from `from` until `until`:
// what a sleeping loop with nothing else to wake it would announce.
std::vector<Seconds> FollowWakes(RemindPlan& plan, Seconds from, Seconds until,
                                 const std::vector<Appointment>& book) {
  std::vector<Seconds> announced;
  for (Seconds now = from; now <= until;) {
    const Round round = plan.At(now, book);
    for (const Appointment& a : round.announce) {
      EXPECT_EQ(a.startsAt - 10 * kMinute, now) << "announced when it fell due";
      announced.push_back(a.startsAt);
    }
    if (!round.wakeAt) break;
    EXPECT_GT(*round.wakeAt, now);
    now = *round.wakeAt;
  }
  return announced;
}

TEST(RemindPlan, EachQuarterHourIsAnnouncedOnceWhenItFallsDueAndTheWakesAreOnlyThoseTimes) {
  const std::vector<Appointment> book = Quarters(k0800 + kHour, k0800 + 3 * kHour);
  RemindPlan plan(k0800, 10 * kMinute);
  EXPECT_EQ(FollowWakes(plan, k0800, k0800 + 4 * kHour, book), Starts(book));
  // Another round at any moment (a change of the directory) repeats nothing.
  EXPECT_TRUE(plan.At(k0800 + 3 * kHour - 5 * kMinute, book).announce.empty());
}

TEST(RemindPlan, AtStartOnlyWhatIsDueAndNotStartedIsAnnounced) {
  const std::vector<Appointment> book = Quarters(k0800, k0800 + kHour);
  RemindPlan plan(k0800 + 7 * kMinute, 10 * kMinute);  // started 08:07: 08:15 is due
  const Round first = plan.At(k0800 + 7 * kMinute, book);
  EXPECT_EQ(Starts(first.announce), std::vector<Seconds>{k0800 + 15 * kMinute})
      << "08:00 started before the program did";
  EXPECT_EQ(first.skipped.count, 0);
  EXPECT_EQ(first.wakeAt, k0800 + 20 * kMinute);
}

TEST(RemindPlan, AnAppointmentWrittenAfterItFellDueIsAnnouncedUntilItStarts) {
  RemindPlan plan(k0800, 10 * kMinute);
  const Seconds nine = k0800 + kHour;
  EXPECT_TRUE(plan.At(nine - 30, {}).announce.empty());
  const Round written = plan.At(nine - 30, {At(nine)});  // 30 s before it starts
  EXPECT_EQ(Starts(written.announce), std::vector<Seconds>{nine});
  const Seconds quarterPast = nine + 15 * kMinute;
  plan.At(quarterPast + 30, {});
  EXPECT_TRUE(plan.At(quarterPast + 60, {At(quarterPast)}).announce.empty())
      << "written a minute after it started: its time has passed";
  const Round removed = plan.At(nine + 20 * kMinute, {});
  EXPECT_FALSE(removed.wakeAt) << "a removed appointment sets no wake";
}

TEST(RemindPlan, AClockJumpForwardAnnouncesTheLastMinutesAndCountsTheRestInOneLine) {
  const std::vector<Appointment> book = Quarters(k0800, k0800 + 8 * kHour);
  RemindPlan plan(k0800 - kHour, 30 * kMinute);
  plan.At(k0800 + kHour, book);  // 09:00, then a suspend until 12:05
  const Seconds woke = k0800 + 4 * kHour + 5 * kMinute;
  const ReadWindow window = plan.WindowAt(woke);
  EXPECT_LE(window.from, k0800 + kHour + 31 * kMinute) << "the skipped ones are read to count them";
  EXPECT_EQ(window.to, woke + 30 * kMinute);
  const Round round = plan.At(woke, book);
  // Started in the last 30 minutes (11:45, 12:00) and due now (12:15, 12:30).
  EXPECT_EQ(Starts(round.announce),
            (std::vector<Seconds>{k0800 + 3 * kHour + 45 * kMinute, k0800 + 4 * kHour,
                                  k0800 + 4 * kHour + 15 * kMinute, k0800 + 4 * kHour + 30 * kMinute}));
  // 09:45 (due 09:15, after the last round) .. 11:30.
  EXPECT_EQ(round.skipped.count, 8);
  EXPECT_EQ(round.skipped.firstStart, k0800 + kHour + 45 * kMinute);
  EXPECT_EQ(round.skipped.lastStart, k0800 + 3 * kHour + 30 * kMinute);
  EXPECT_EQ(round.wakeAt, k0800 + 4 * kHour + 15 * kMinute);
}

TEST(RemindPlan, ALateWakeWithNoMinutesBeforeStillAnnounces) {
  RemindPlan plan(k0800, 0);
  const Round round = plan.At(k0800 + kHour + 2, {At(k0800 + kHour)});  // woke 2 s late
  EXPECT_EQ(round.announce.size(), 1u);
  EXPECT_EQ(round.skipped.count, 0);
}

TEST(RemindPlan, AClockSetBackAnnouncesNothingTwiceButWhatIsNewStillComes) {
  const std::vector<Appointment> book = Quarters(k0800, k0800 + 4 * kHour);
  RemindPlan plan(k0800 - kHour, 10 * kMinute);
  const std::vector<Seconds> first = FollowWakes(plan, k0800 - kHour, k0800 + 2 * kHour, book);
  EXPECT_EQ(first.size(), 9u);  // 08:00 .. 10:00
  // Back two hours, and on again past where it was.
  std::vector<Appointment> changed = book;
  changed[4].text = "SLOT 9|NEW TEXT";  // 09:00 changed meanwhile: the new text is news
  const std::vector<Seconds> again = FollowWakes(plan, k0800 - 5 * kMinute, k0800 + 4 * kHour, changed);
  std::vector<Seconds> expected{k0800 + kHour};
  for (Seconds start = k0800 + 2 * kHour + 15 * kMinute; start <= k0800 + 4 * kHour;
       start += 15 * kMinute) {
    expected.push_back(start);
  }
  EXPECT_EQ(again, expected);
}

TEST(RemindPlan, WhatWasAnnouncedIsForgottenADayAfterItsStart) {
  RemindPlan plan(k0800, 10 * kMinute);
  const std::vector<Appointment> book = Quarters(k0800 + 15 * kMinute, k0800 + 15 * kHour);
  FollowWakes(plan, k0800, k0800 + 16 * kHour, book);
  EXPECT_EQ(plan.RememberedCount(), book.size());
  plan.At(k0800 + 40 * kHour, {});
  EXPECT_EQ(plan.RememberedCount(), 0u) << "memory stays flat however long it runs";
}

}  // namespace
}  // namespace veltrano::velcal
