// The three cases of writing a slot, and what counts as empty.
#include <gtest/gtest.h>

#include <string>

#include "repeat/slot_merge.h"
#include "tests/repeat/repeat_fixture.h"

namespace veltrano {
namespace {

using namespace testing;

TEST(PutTextInFront, SlotCases) {
  const std::string sixty(60, 'X');
  struct Case {
    const char* what;
    std::string old;
    std::string text;
    std::string result;
  };
  const Case cases[] = {
      {"blank slot: the text as typed, all 67", "", "  LUNCH", "  LUNCH"},
      {"other text: new in front", "DENTIST", "LUNCH", "LUNCH|DENTIST"},
      {"both trimmed", "   DENTIST", "  LUNCH  ", "LUNCH|DENTIST"},
      {"equal when trimmed: left alone", "  LUNCH", "LUNCH", "  LUNCH"},
      {"the whole slot is compared", "LUNCH|DENTIST", "LUNCH", "LUNCH|LUNCH|DENTIST"},
      {"case-sensitive", "lunch", "LUNCH", "LUNCH|lunch"},
      {"cut at 67", sixty, "LUNCH", ("LUNCH|" + sixty).substr(0, kSlotWidth)},
      {"blank text on text", "DENTIST", "", "|DENTIST"},
      {"blank text on blank", "", "", ""},
      {"a NUL is text", std::string(1, '\0'), "LUNCH", std::string("LUNCH|") + '\0'},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Slot slot;
    slot.Assign(test.old);
    PutTextInFront(slot, Padded(test.text));
    EXPECT_EQ(std::string(slot.View()), Padded(test.result));
  }
}

}  // namespace
}  // namespace veltrano
