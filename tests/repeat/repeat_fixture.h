// The fixture of the repeat-scheduling tests: the main screen's fixture (a fresh
// current directory, the scripted backend with a hook, today pinned to
// 12-05-1994) with the mouse reset, and helpers that read vl.dat back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "console/input.h"
#include "repeat/expansion.h"
#include "store/day_file.h"
#include "store/record_scan.h"
#include "tests/mainscreen/main_screen_fixture.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/found_record.h"

namespace veltrano::testing {

// The 67 characters of a slot holding `text`.
inline std::string Padded(const std::string& text) {
  std::string slot = text;
  slot.resize(kSlotWidth, ' ');
  return slot;
}

class RepeatTest : public MainScreenTest {
 protected:
  RepeatTest() {
    MouseReset(console);
  }

  // Frequency entry `frequency` (1..66) into `slot` over first..last ("mm-dd-yyyy").
  ExpansionResult Expand(int frequency, SlotIndex slot, const std::string& text,
                      const std::string& first, const std::string& last) {
    return ExpandRepeatRule(console, RuleForFrequency(frequency), slot, Padded(text),
                            ParseDate(first), ParseDate(last), state.data);
  }

  // Every record's slot `slot`, by its date; a day with two records fails the test.
  std::map<std::string, std::string> StoredSlots(SlotIndex slot) {
    std::map<std::string, std::string> slots;
    ScanDayRecords(state.data, [&](int, const DayRecord& record) {
      const bool fresh = slots.emplace(FormatDate(record.Day()), std::string(record.At(slot).View())).second;
      EXPECT_TRUE(fresh) << "two records of " << FormatDate(record.Day());
      return true;
    });
    return slots;
  }

  std::string StoredSlot(const std::string& date, SlotIndex slot) {
    DayRecord record;
    if (FindDayRecordInto(state.data, ParseDate(date), record) == 0) return "(no record)";
    return std::string(record.At(slot).View());
  }

  // Runs `action` just before the program gets `key` (another copy at work, a fault).
  void BeforeKey(int key, std::function<void()> action) {
    terminal.beforeDelivery = [key, action = std::move(action)](const InputEvent& event) {
      if (event.kind == InputEvent::Kind::Key && event.key == key) action();
    };
  }

  void StoreDay(const std::string& date, SlotIndex slot, const std::string& text) {
    UpdateDayRecord(state.data, ParseDate(date),
                    [&](DayRecord& record) { record.At(slot).Assign(text); });
  }
};

// Frequency entries of the tests.
inline constexpr int kFirstMonday = 1;
inline constexpr int kEveryMonday = 5;
inline constexpr int kEveryWednesday = 15;
inline constexpr int kFourthFriday = 24;
inline constexpr int kEveryFirst = 36;
inline constexpr int kEvery29th = 64;
inline constexpr int kEvery31th = 66;

}  // namespace veltrano::testing
