// The repeat dialog on the scripted backend: its state table (every way out
// leaves vl.dat byte for byte and puts the screen back), going back with Up
// from the description and from the confirmation, the confirmation's keys and
// click areas, and what the screen shows on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_codes.h"
#include "repeat/repeat_dialog.h"
#include "tests/repeat/repeat_fixture.h"
#include "tests/support/store_access.h"

namespace veltrano {
namespace {

using namespace testing;

constexpr int kClick = 2000;  // in a key list: a left click on the next two entries' cell

class RepeatDialogTest : public RepeatTest {
 protected:
  RepeatDialogTest() {
    // Something to put back: the editor's screen stands in for it.
    console.screen.SetColour(14, 0);
    console.screen.Locate(1, 1);
    console.screen.Print("THE DAY EDITOR WAS HERE");
    StoreDay("12-05-1994", 3, "DENTIST");
    fileBefore = ReadFileBytes(state.data.DayFilePath());
    screenBefore = console.screen;
  }

  void Script(const std::vector<int>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == kClick) {
        // A last click's release would come after the dialog has ended.
        terminal.Pause(1).Buttons(kButtonLeft, keys[i + 1], keys[i + 2]);
        if (i + 3 < keys.size()) terminal.Buttons(0, keys[i + 1], keys[i + 2]);
        i += 2;
      } else {
        Press(keys[i]);
      }
    }
  }

  void Run(const std::vector<int>& keys) {
    Script(keys);
    ASSERT_NO_THROW(RunRepeatScheduling(RepeatFieldsOf(state)));
    EXPECT_TRUE(terminal.ScriptDone());
  }

  bool ScreenPutBack() const {
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= Screen::kCols; ++col) {
        if (!(console.screen.At(row, col) == screenBefore.At(row, col))) return false;
      }
    }
    return true;
  }

  std::string fileBefore;
  Screen screenBefore;
};

// Up to each step of the dialog: frequency, time, start date, end date, description, confirmation.
const std::vector<int> kToStep[] = {
    {},
    {kKeyEnter},
    {kKeyEnter, kKeyEnter},
    {kKeyEnter, kKeyEnter, kKeyEnter},
    {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter},
    {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, 'a', kKeyEnter},
};

TEST_F(RepeatDialogTest, EveryWayOutWritesNothingAndPutsTheScreenBack) {
  const char* const steps[] = {"frequency", "time", "start date", "end date", "description",
                               "confirmation"};
  for (int step = 0; step < 6; ++step) {
    std::vector<std::vector<int>> exits = {{kKeyEsc}, {kKeyF10}};
    if (step == 5) exits.push_back({kClick, 22, 45});  // "F10/Cancel"
    for (const std::vector<int>& exit : exits) {
      SCOPED_TRACE(std::string(steps[step]) + " left by " + std::to_string(exit.front()));
      std::vector<int> keys = kToStep[step];
      if (step == 4) keys.push_back('a');  // typed, then thrown away
      keys.insert(keys.end(), exit.begin(), exit.end());
      Run(keys);
      EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()), fileBefore);
      EXPECT_TRUE(ScreenPutBack());
    }
  }
}

TEST_F(RepeatDialogTest, UpInTheDescriptionAsksForTimeAndDatesAgainAndKeepsTheRest) {
  Screen atStart;
  std::string written;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.kind != InputEvent::Kind::Key) return;
    if (event.key == kKeyF1) atStart = console.screen;
    if (event.key == 'x') written = terminal.Shown().Text(13, 25, 31) + terminal.Shown().Text(14, 25, 31);
  };
  Run({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter,  // "Every MON"
       kKeyEnter, kKeyEnter, kKeyEnter,                     // 7:00 am, today to today
       'a', 'b', 'c', kKeyUp,                               // back to the time list
       kKeyDown, kKeyEnter,                                 // 7:15 am
       kKeyEnter, '+', kKeyEnter,                           // today to today + 30
       kKeyEnter, kKeyF1,                                   // "ABC" kept
       'x'});                                               // the count seen
  const auto slots = StoredSlots(2);
  const std::vector<std::string> mondays = {"12-05-1994", "12-12-1994", "12-19-1994",
                                            "12-26-1994", "01-02-1995"};
  EXPECT_EQ(slots.size(), mondays.size());
  for (const std::string& date : mondays) {
    EXPECT_EQ(slots.count(date) ? slots.at(date) : "", Padded("ABC")) << date;
  }
  EXPECT_EQ(StoredSlot("12-05-1994", 1), Padded("")) << "7:00 am was chosen again";

  EXPECT_EQ(atStart.Text(7, 55, 10), "12-05-1994");
  EXPECT_EQ(atStart.Text(9, 55, 10), "01-04-1995");
  EXPECT_EQ(atStart.Text(11, 55, 10), "Every MON ");
  EXPECT_EQ(atStart.Text(13, 55, 8), "7:15 am ");
  EXPECT_EQ(atStart.At(11, 55).attr, 0x1E);
  EXPECT_EQ(atStart.Text(19, 7, 4), "ABC ");
  EXPECT_EQ(atStart.Text(22, 28, 26), ">> F1/Start  F10/Cancel <<");
  EXPECT_EQ(atStart.At(22, 28).attr, 0x9B) << "blinking light cyan on blue";
  EXPECT_EQ(atStart.At(22, 53).attr, 0x9B);
  EXPECT_EQ(written, "\xC9" + std::string(29, '\xCD') + "\xBB" +
                        "\xBA  5 Days Written - Any Key   \xBA")
      << "the days written, in the progress box until a key";
  EXPECT_TRUE(ScreenPutBack());
}

TEST_F(RepeatDialogTest, ConfirmationBeepsAtOtherKeysGoesBackOnUpAndStartsOnAClick) {
  int tonesBeforeUp = 0;
  Screen onUp;
  BeforeKey(kKeyUp, [&] {
    tonesBeforeUp = static_cast<int>(terminal.ToneFrequencies().size());
    onUp = console.screen;
  });
  Run({kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter,  // "1st MON", 7:00 am, today to today
       'a', 'b', kKeyEnter,                          // confirmation
       'x', kClick, 10, 10,                          // both only beep
       kKeyUp, kKeyEnd, 'c', kKeyEnter,              // back: the text as typed, one more letter
       kClick, 22, 33, 'q'});                        // "F1/Start", then past the count
  EXPECT_GE(tonesBeforeUp, 4) << "two error beeps of two effects each";
  EXPECT_EQ(onUp.Text(22, 28, 2), ">>");
  EXPECT_EQ(StoredSlot("12-05-1994", 1), Padded("ABC"));
  EXPECT_EQ(StoredSlot("12-05-1994", 3), Padded("DENTIST"));
  EXPECT_EQ(CountDayRecords(state.data), 1);
}

// Text that the new text would push past the slot's end is never cut unseen:
// F1 first says on how many of the chosen days; Esc goes back to the text with
// nothing written, F1 again writes.
TEST_F(RepeatDialogTest, F1WarnsOfDaysWhoseTextWouldBeCutAndF1AgainWrites) {
  const std::string sixty(60, 'X');
  StoreDay("12-12-1994", 3, sixty);
  StoreDay("12-19-1994", 3, sixty);
  fileBefore = ReadFileBytes(state.data.DayFilePath());
  std::string warning, statusAfterEsc, fileAtEsc, count;
  terminal.beforeDelivery = [&](const InputEvent& event) {
    if (event.kind != InputEvent::Kind::Key) return;
    if (event.key == kKeyEsc) {
      warning = console.screen.Text(23, 2, 78);
      fileAtEsc = ReadFileBytes(state.data.DayFilePath());
    }
    if (event.key == kKeyHome) statusAfterEsc = console.screen.Text(23, 2, 78);
    if (event.key == 'q') count = terminal.Shown().Text(14, 26, 29);
  };
  Run({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter,  // "Every MON"
       kKeyDown, kKeyDown, kKeyEnter,                       // 7:30 am, slot 3
       kKeyEnter, '+', kKeyEnter,                           // today to today + 30
       'w', 'e', 'e', 'k', 'l', 'y', ' ', 's', 't', 'a', 'f', 'f', ' ', 'm', 'e', 'e', 't',
       'i', 'n', 'g', kKeyEnter, kKeyF1,                    // the warning
       kKeyEsc, kKeyHome, kKeyEnter, kKeyF1,                // back to the text and on again
       kKeyF1, 'q'});                                       // written anyway; past the count
  const std::string text = "Text Would Be Cut on 2 of 5 Days - F1 Writes Anyway, Esc Goes Back";
  EXPECT_EQ(warning, std::string(6, ' ') + text + std::string(6, ' '));
  EXPECT_EQ(fileAtEsc, fileBefore) << "nothing written before the second F1";
  EXPECT_EQ(statusAfterEsc, std::string(78, ' ')) << "the warning goes with Esc";
  EXPECT_EQ(count, "  5 Days Written - Any Key   ");
  EXPECT_EQ(StoredSlot("12-05-1994", 3), Padded("WEEKLY STAFF MEETING|DENTIST"));
  EXPECT_EQ(StoredSlot("12-12-1994", 3), ("WEEKLY STAFF MEETING|" + sixty).substr(0, kSlotWidth));
  EXPECT_EQ(StoredSlot("12-26-1994", 3), Padded("WEEKLY STAFF MEETING"));
}

TEST_F(RepeatDialogTest, ListsOpenAtTheirFirstEntryInTheirFramedWindows) {
  Screen frequencies, times;
  BeforeKey(kKeyEnter, [&] {
    if (frequencies.Text(4, 2, 12) == std::string(12, ' ')) {
      frequencies = console.screen;
    } else {
      times = console.screen;
    }
  });
  Run({kKeyEnter, kKeyEnter, kKeyEsc});
  EXPECT_EQ(frequencies.Text(4, 2, 12), "    1st MON ");
  EXPECT_EQ(frequencies.At(4, 2).attr, 121);
  EXPECT_EQ(frequencies.Text(23, 2, 12), "  Every THU ");
  EXPECT_EQ(frequencies.At(23, 2).attr, 31);
  EXPECT_EQ(frequencies.At(3, 1).ch, 0xC9) << "a double frame";
  EXPECT_EQ(frequencies.At(24, 14).ch, 0xBC);
  EXPECT_EQ(frequencies.At(24, 14).attr, 30);
  EXPECT_EQ(times.Text(4, 2, 10), "  7:00 am ");
  EXPECT_EQ(times.At(24, 12).ch, 0xBC);
  EXPECT_EQ(times.Text(11, 55, 7), "1st MON");
  EXPECT_EQ(times.Text(2, 23, 35), "Veltrano v.4.00 - Repeat Scheduling");
}

}  // namespace
}  // namespace veltrano
