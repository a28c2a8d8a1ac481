// The three cases of writing a slot, and what counts as empty.
#include <gtest/gtest.h>

#include <string>

#include "repeat/slot_merge.h"
#include "tests/repeat/repeat_fixture.h"

namespace veltrano {
namespace {

using namespace testing;

// Each case also says whether the old text loses its end, as the warning
// before the first write counts it.
TEST(PutTextInFront, SlotCases) {
  const std::string sixtyFour(64, 'X');
  const std::string fits(61, 'X');  // "LUNCH|" and 61 characters: exactly 67
  struct Case {
    const char* what;
    std::string old;
    std::string text;
    std::string result;
    bool cuts;
  };
  const Case cases[] = {
      {"blank slot: the text as typed, all 67", "", "  LUNCH", "  LUNCH", false},
      {"other text: new in front", "DENTIST", "LUNCH", "LUNCH|DENTIST", false},
      {"both trimmed", "   DENTIST", "  LUNCH  ", "LUNCH|DENTIST", false},
      {"equal when trimmed: left alone", "  LUNCH", "LUNCH", "  LUNCH", false},
      {"the whole slot is compared", "LUNCH|DENTIST", "LUNCH", "LUNCH|LUNCH|DENTIST", false},
      {"case-sensitive", "lunch", "LUNCH", "LUNCH|lunch", false},
      {"cut at 67", sixtyFour, "LUNCH", ("LUNCH|" + sixtyFour).substr(0, kSlotWidth), true},
      {"exactly 67: nothing cut", fits, "LUNCH", "LUNCH|" + fits, false},
      {"one more: its last character cut", fits + "Y", "LUNCH", "LUNCH|" + fits, true},
      {"blank text on text", "DENTIST", "", "|DENTIST", false},
      {"blank text on blank", "", "", "", false},
      {"a NUL is text", std::string(1, '\0'), "LUNCH", std::string("LUNCH|") + '\0', false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Slot slot;
    slot.Assign(test.old);
    EXPECT_EQ(PutTextInFrontCuts(slot, Padded(test.text)), test.cuts);
    PutTextInFront(slot, Padded(test.text));
    EXPECT_EQ(std::string(slot.View()), Padded(test.result));
  }
}

}  // namespace
}  // namespace veltrano
