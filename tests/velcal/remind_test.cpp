// The reminder's loop on a real book, with the kernel's real change notices,
// under a clock the test moves: each step of the script is a moment at which
// something happens (another copy saves, the clock jumps); between steps the
// loop sleeps until the wake time it asked for, which the clock then gives.
#include <gtest/gtest.h>

#include <poll.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "store/slot_times.h"
#include "tests/velcal/velcal_fixture.h"
#include "velcal/remind_book.h"
#include "velcal/remind_command.h"

namespace veltrano::velcal::testing {
namespace {

constexpr Seconds kMinute = 60;

// Time stands still while a round runs and moves only inside Sleep, so a round's announcements
// share one Now(). The steps are taken in the order given, and the last one sets the end of the
// run: once it is used up and no change is waiting, Sleep returns false even if a wake time is
// still pending. That is why the scripts close with a step that does nothing, such as 11:00 with
// nullptr.
class ScriptedClock : public RemindClock {
 public:
  struct Step {
    Seconds at;
    std::function<void()> happen;
    // `at` of a later step is read on the clock as it stands after the jump: after 09:40 jumps
    // back to 08:40, a step at 11:00 lies 140 minutes on.
    std::optional<Seconds> jumpTo;  // the clock set (or a suspend) at that moment
  };
  ScriptedClock(Seconds start, std::vector<Step> steps) : now_(start), steps_(std::move(steps)) {}

  Seconds Now() override { return now_; }
  // What happens at a step wakes the loop only through the change notices
  // it causes; a jump wakes it as a clock set ends the system's sleep.
  bool Sleep(std::optional<Seconds> wakeAt, int watch) override {
    // Goes round again after a step without a jump, so that a change the step caused is found by
    // the poll before the next step or the wake time is looked at.
    for (;;) {
      pollfd changed{watch, POLLIN, 0};
      // The timeout of 0 makes this a look, not a wait: no real time may pass under a scripted
      // clock. It comes first so that a change already waiting wins over the timer and over the
      // end of the script.
      if (::poll(&changed, 1, 0) == 1) {
        // Counts sleeps ended by a change, not notices: a step runs to its end before the next
        // poll, so several notices from one step can end one sleep.
        ++changeWakes;
        return true;
      }
      if (next_ == steps_.size()) return false;
      const Step& step = steps_[next_];
      // On a tie the timer goes first and the step stays for a later call: with a wake at 09:05
      // and a step at 09:05, the round at 09:05 runs before the step happens.
      if (wakeAt && *wakeAt <= step.at) {
        // A wake time already past ends the sleep without turning the clock back.
        now_ = std::max(now_, *wakeAt);
        timerWakes.push_back(now_);
        return true;
      }
      // Moved on before the step runs, because the jump below returns from here and the next Sleep
      // must not play the same step again.
      ++next_;
      now_ = step.at;
      if (step.happen) step.happen();
      // Returns without comparing the wake time, which was worked out before the jump; the loop
      // has to ask again from the new time.
      if (step.jumpTo) {
        now_ = *step.jumpTo;
        return true;
      }
    }
  }

  std::vector<Seconds> timerWakes;
  int changeWakes = 0;

 private:
  Seconds now_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

class Recorder : public Announcer {
 public:
  explicit Recorder(RemindClock& clock) : clock_(clock) {}
  void Announce(const Appointment& a) override {
    // Whole minutes, with seconds cut off towards zero, and negative once the appointment has
    // begun: 12:00 announced at 12:05 reads "-5 min before".
    heard.push_back(std::to_string((a.startsAt - clock_.Now()) / kMinute) + " min before " +
                    IsoDate(a.day) + " " + SlotClockText(a.slot) + " " + a.text);
  }
  void Note(const std::string& line) override { heard.push_back(line); }
  std::vector<std::string> heard;

 private:
  RemindClock& clock_;
};

class RemindTest : public VelcalTest {
 protected:
  Seconds Time(const char* day, int hour, int minute) const {
    // Slot 1 starts at 07:00, so the rest is an offset from there: 09:03 is 123 minutes later. The
    // offset is elapsed time, which matches the wall clock as long as no daylight saving change
    // lies between 07:00 and the time asked for.
    return SlotStartTime(Day(day), 1) + ((hour - 7) * 60 + minute) * kMinute;
  }
  // The loop over the test's book, on a directory object of its own, as
  // another process would have (the test's Store writes through data_).
  std::vector<std::string> Remind(ScriptedClock& clock, int minutesBefore) {
    DataDirectory data(directory_.path().string());
    Recorder recorder(clock);
    std::FILE* err = std::tmpfile();
    // Comes back once the clock's Sleep has returned false, so a script must run out for a test to
    // end.
    RunReminders({data, minutesBefore * kMinute, clock, recorder, err});
    messages = veltrano::testing::DrainedText(err);
    return recorder.heard;
  }
  // What the last Remind wrote to its error stream; announcements and notes go to the Recorder
  // instead, so the two are checked apart.
  std::string messages;
};

TEST_F(RemindTest, EveryQuarterHourOnceAndNoWakeBetweenThem) {
  // Stored before the loop starts, so these saves are no changes to it. The five wakes are 08:50,
  // 09:05, 09:20, 09:35 and 09:50.
  for (SlotIndex slot = 9; slot <= 13; ++slot) Store(Day("01-01-2027"), slot, "MEETING");  // 09:00..10:00
  ScriptedClock clock(Time("01-01-2027", 8, 0), {{Time("01-01-2027", 11, 0), nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10), (std::vector<std::string>{
                                   "10 min before 2027-01-01 09:00 MEETING",
                                   "10 min before 2027-01-01 09:15 MEETING",
                                   "10 min before 2027-01-01 09:30 MEETING",
                                   "10 min before 2027-01-01 09:45 MEETING",
                                   "10 min before 2027-01-01 10:00 MEETING",
                               }));
  EXPECT_EQ(clock.timerWakes.size(), 5u) << "woken only when something fell due";
  EXPECT_EQ(clock.changeWakes, 0);
}

TEST_F(RemindTest, AnAppointmentWeeksAheadIsOneWakeAwayAndAYearOfNothingOneMore) {
  Store(Day("01-20-2027"), 9, "FAR");
  ScriptedClock clock(Time("01-01-2027", 8, 0), {{Time("02-01-2028", 12, 0), nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10), std::vector<std::string>{"10 min before 2027-01-20 09:00 FAR"});
  ASSERT_EQ(clock.timerWakes.size(), 2u) << "the appointment, then where a year ahead ends";
  // This is 06:50 on 2028-01-22, when an entry in that day's first slot (07:00) would fall due.
  // The script runs on to February 2028 so that this wake is reached.
  EXPECT_EQ(clock.timerWakes[1], SlotStartTime(Day("01-22-2028"), 1) - 10 * kMinute);
}

TEST_F(RemindTest, WhatAnotherCopyAddsOrRemovesIsFollowed) {
  const DayNumber today = Day("01-01-2027");
  Store(today, 9, "TO BE REMOVED");   // 09:00
  Store(today, 13, "STAYS");          // 10:00
  // The 08:50 wake for the removed entry must not come. ADDED LATE is due at 09:05 and waits 30
  // seconds for the timer; SHORT NOTICE was due at 09:35, so the save at 09:40 itself brings it, 5
  // minutes ahead.
  ScriptedClock clock(Time("01-01-2027", 8, 0),
                      {{Time("01-01-2027", 8, 30), [&] { Store(today, 9, ""); }, {}},
                       // 30 s before it falls due, and one written after it fell due
                       {Time("01-01-2027", 9, 4) + 30, [&] { Store(today, 10, "ADDED LATE"); }, {}},
                       {Time("01-01-2027", 9, 40) , [&] { Store(today, 12, "SHORT NOTICE"); }, {}},
                       {Time("01-01-2027", 11, 0), nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10), (std::vector<std::string>{
                                   "10 min before 2027-01-01 09:15 ADDED LATE",
                                   "5 min before 2027-01-01 09:45 SHORT NOTICE",
                                   "10 min before 2027-01-01 10:00 STAYS",
                               }));
  EXPECT_EQ(clock.changeWakes, 3) << "one round for each save, each heard at once";
  EXPECT_EQ(messages, "");
}

TEST_F(RemindTest, WritesToTheDirectorysOtherFilesWakeNothing) {
  Store(Day("01-01-2027"), 13, "LATER");
  ScriptedClock clock(Time("01-01-2027", 8, 0),
                      {{Time("01-01-2027", 8, 30),
                        [&] {
                          // The stream is a temporary, so each pass opens, appends to and closes
                          // the file; the first pass creates it.
                          for (int i = 0; i < 100; ++i) std::ofstream(In("vl.del"), std::ios::app) << i;
                        },
                        {}},
                       {Time("01-01-2027", 11, 0), nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10).size(), 1u);
  EXPECT_EQ(clock.changeWakes, 1) << "its creation, not its hundred writes";
}

TEST_F(RemindTest, ASuspendOfHoursAnnouncesTheLastMinutesAndOneLineForTheRest) {
  const DayNumber today = Day("01-01-2027");
  for (SlotIndex slot = 9; slot <= 33; ++slot) Store(today, slot, "Q");  // 09:00 .. 15:00
  // The jump comes two minutes before the 09:05 wake. At 12:05, 12:00 began within the last 10
  // minutes and 12:15 has just fallen due, so both are announced; 09:15 to 11:45 makes the 11
  // skipped. 09:00 was heard at 08:50 and is not counted.
  ScriptedClock clock(Time("01-01-2027", 8, 0),
                      {{Time("01-01-2027", 9, 3), nullptr, Time("01-01-2027", 12, 5)},
                       {Time("01-01-2027", 12, 30), nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10), (std::vector<std::string>{
                                   "10 min before 2027-01-01 09:00 Q",
                                   "-5 min before 2027-01-01 12:00 Q",
                                   "10 min before 2027-01-01 12:15 Q",
                                   "skipped 11 appointments that started from 2027-01-01 09:15 "
                                   "to 2027-01-01 11:45, while the clock jumped ahead",
                                   "10 min before 2027-01-01 12:30 Q",
                               }));
}

TEST_F(RemindTest, AClockSetBackAnnouncesNothingTwice) {
  const DayNumber today = Day("01-01-2027");
  for (SlotIndex slot = 9; slot <= 13; ++slot) Store(today, slot, "Q");  // 09:00 .. 10:00
  ScriptedClock clock(Time("01-01-2027", 8, 0),
                      {{Time("01-01-2027", 9, 40), nullptr, Time("01-01-2027", 8, 40)},
                       {Time("01-01-2027", 11, 0), nullptr, {}}});
  const std::vector<std::string> heard = Remind(clock, 10);
  // Four are heard before the jump (09:00 to 09:45) and 10:00 after it. Repeating those whose time
  // comes round again would make nine.
  EXPECT_EQ(heard.size(), 5u) << ::testing::PrintToString(heard);
}

TEST_F(RemindTest, ADaylightSavingChangeOvernightMovesNoAnnouncement) {
  // In Berlin the clocks go forward at 02:00 on 2027-03-28.
  const DayNumber sunday = Day("03-28-2027");
  Store(sunday, 9, "AFTER THE CHANGE");
  const Seconds saturdayNight = Time("03-27-2027", 22, 0);
  // 24 elapsed hours end at 23:00 on Sunday's wall clock, well after the 08:50 wake.
  ScriptedClock clock(saturdayNight, {{saturdayNight + 24 * 3600, nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10), std::vector<std::string>{"10 min before 2027-03-28 09:00 AFTER THE CHANGE"});
  ASSERT_EQ(clock.timerWakes.size(), 1u);
  const std::time_t woke = clock.timerWakes[0];
  // The conversion uses the Berlin time zone that the fixture's SetUp puts into TZ.
  std::tm local{};
  ::localtime_r(&woke, &local);
  EXPECT_EQ(local.tm_hour * 60 + local.tm_min, 8 * 60 + 50) << "08:50 by the clock on the wall";
  // From 22:00 to 08:50 the wall clock shows 650 minutes; 590 really pass.
  EXPECT_EQ(woke - saturdayNight, (10 * 60 + 50 - 60) * kMinute) << "an hour less of the night";
}

TEST_F(RemindTest, ABookThatVanishesOrCannotBeReadIsSaidAndFollowedOnceItIsBack) {
  const DayNumber today = Day("01-01-2027");
  Store(today, 9, "FIRST");
  Store(today, 13, "SECOND");
  const std::filesystem::path book = DayFile();
  const std::filesystem::path away = In("vl.dat.away");
  // AFTER RETURN starts at 09:45 and was due at 09:35, so a save noticed at 09:36 gives "9 min
  // before"; any later round would give a smaller number.
  ScriptedClock clock(Time("01-01-2027", 8, 0),
                      {{Time("01-01-2027", 9, 20), [&] { std::filesystem::rename(book, away); }, {}},
                       {Time("01-01-2027", 9, 30), [&] { std::filesystem::rename(away, book); }, {}},
                       // The file put back is watched as the old one was.
                       {Time("01-01-2027", 9, 36), [&] { Store(today, 12, "AFTER RETURN"); }, {}},
                       {Time("01-01-2027", 11, 0), nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10), (std::vector<std::string>{"10 min before 2027-01-01 09:00 FIRST",
                                                        "9 min before 2027-01-01 09:45 AFTER RETURN",
                                                        "10 min before 2027-01-01 10:00 SECOND"}))
      << "AFTER RETURN at once, not at the next wake (09:50, as started)";
  EXPECT_NE(messages.find("vl.dat is gone"), std::string::npos) << messages;
  EXPECT_NE(messages.find("vl.dat was replaced"), std::string::npos) << messages;
  EXPECT_FALSE(std::filesystem::exists(In("vl.dat.away")));
}

// Any user's account reads a directory in vl.dat's place as a failure, as it
// would an unreadable directory: said once, the known reminders still come.
TEST_F(RemindTest, ABookThatCannotBeReadIsSaidOnceAndTheKnownRemindersStillCome) {
  const DayNumber today = Day("01-01-2027");
  Store(today, 13, "KNOWN");  // 10:00
  const std::filesystem::path book = DayFile();
  const std::filesystem::path away = In("vl.dat.away");
  ScriptedClock clock(Time("01-01-2027", 8, 0),
                      {{Time("01-01-2027", 9, 0),
                        [&] {
                          // The file has to be moved off before a directory can take its name.
                          // KNOWN falls due at 09:50, while the directory stands there, so it can
                          // come only from what was read earlier.
                          std::filesystem::rename(book, away);
                          std::filesystem::create_directory(book);
                        },
                        {}},
                       {Time("01-01-2027", 9, 55),
                        [&] {
                          // The directory goes first, since a file cannot be renamed onto it, and
                          // the save comes last so that it lands in the returned book.
                          std::filesystem::remove(book);
                          std::filesystem::rename(away, book);
                          Store(today, 14, "AFTER");  // 10:15
                        },
                        {}},
                       {Time("01-01-2027", 11, 0), nullptr, {}}});
  EXPECT_EQ(Remind(clock, 10), (std::vector<std::string>{"10 min before 2027-01-01 10:00 KNOWN",
                                                        "10 min before 2027-01-01 10:15 AFTER"}));
  const std::string failure = "not a regular file: not used; trying again";
  const std::size_t said = messages.find(failure);
  // Stops the test here, because the search below starts from `said` and npos would make that
  // position meaningless.
  ASSERT_NE(said, std::string::npos) << messages;
  EXPECT_EQ(messages.find("trying again", said + failure.size()), std::string::npos)
      << "said once, though tried every minute: " << messages;
  EXPECT_NE(messages.find("can be read again"), std::string::npos) << messages;
}

}  // namespace
}  // namespace veltrano::velcal::testing
