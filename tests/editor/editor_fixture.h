// The fixture of the day-editor tests: a fresh temporary directory as the
// current directory, the scripted backend with a mouse, and the program-wide
// state opened on a day the way the main screen opens it (marker created
// first). Today is pinned to 12-05-1994; the day edited is 12-25-1994 unless a
// test opens another.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "console/input.h"
#include "editor/day_editor.h"
#include "session/date_texts.h"
#include "store/day_file.h"
#include "tests/mainscreen/main_screen_fixture.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/found_record.h"

namespace veltrano::testing {

inline constexpr DayNumber kEditedDay = 5473;  // 12-25-1994
inline constexpr DayNumber kOtherDay = 5480;   // 01-01-1995

// The 67 bytes of `text`, blank-padded: a slot as the file holds it.
inline std::string SlotOf(const std::string& text) {
  std::string slot = text;
  slot.resize(kSlotWidth, ' ');
  return slot;
}

class EditorTest : public ::testing::Test, protected ProgramWorld {
 protected:
  EditorTest() {
    state.systemDate = [] { return std::string(kPinnedToday); };
    state.todayText = kPinnedText;
    MouseReset(console);
  }

  // As the main screen's Enter: the day read afresh, its marker created.
  void OpenDay(DayNumber day) {
    const std::string date = FormatDate(day);
    state.currentDay = day;
    state.month = std::stoi(date.substr(0, 2));
    state.day = std::stoi(date.substr(3, 2));
    state.year = std::stoi(date.substr(6, 4));
    state.apptText = DateText(date);
    state.dayBuffer = DayRecord::Blank();
    state.recordNumber = FindDayRecordInto(state.data, day, state.dayBuffer);
    if (state.recordNumber == 0) state.dayBuffer = DayRecord::Blank();
    state.marker.name = MarkerName(day);
    CreateMarker(state.data, state.marker, day);
  }

  // Opens `day` and edits it until the script's way out; fails the test when
  // the script runs out first (the editor did not leave).
  void EditDay(DayNumber day = kEditedDay) {
    OpenDay(day);
    ASSERT_NO_THROW(RunDayEditor(state));
    EXPECT_TRUE(terminal.ScriptDone());
  }

  // The text of `slot` of the day's first record in vl.dat; empty without one.
  std::string StoredSlot(DayNumber day, SlotIndex slot) {
    DayRecord record = DayRecord::Blank();
    if (FindDayRecordInto(state.data, day, record) == 0) return {};
    return std::string(record.At(slot).View());
  }

  // Runs `action` just before the editor gets `key` (another copy at work, a fault).
  void BeforeKey(int key, std::function<void()> action) {
    terminal.beforeDelivery = [key, action = std::move(action)](const InputEvent& event) {
      if (event.kind == InputEvent::Kind::Key && event.key == key) action();
    };
  }

  bool MarkerLeft(DayNumber day = kEditedDay) const {
    return std::filesystem::exists(state.data.PathOf(MarkerName(day)));
  }

  std::string TextAt(int row, int col, int length) const {
    return console.screen.Text(row, col, length);
  }
};

}  // namespace veltrano::testing
