// Taking an imported text back out of a slot: only a part that is exactly the
// text goes, with one "|" beside it, and the other parts stay as they stand.
#include "velcal/slot_merge.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrano::velcal {
namespace {

TEST(RemoveFromSlot, TakesOutExactlyOnePartAndOneJoin) {
  struct Case {
    const char* what;
    std::string slot;
    const char* text;
    RemovalOutcome outcome;
    std::string after;
  };
  const Case cases[] = {
      {"alone", "REVIEW", "REVIEW", RemovalOutcome::Removed, ""},
      {"in front", "REVIEW|DENTIST", "REVIEW", RemovalOutcome::Removed, "DENTIST"},
      {"behind", "DENTIST|REVIEW", "REVIEW", RemovalOutcome::Removed, "DENTIST"},
      {"in the middle", "A|REVIEW|B", "REVIEW", RemovalOutcome::Removed, "A|B"},
      {"blanks around the part", "A| REVIEW |B", "REVIEW", RemovalOutcome::Removed, "A|B"},
      {"first of two equal parts", "REVIEW|REVIEW", "REVIEW", RemovalOutcome::Removed, "REVIEW"},
      {"a part that only starts so", "REVIEW 2|B", "REVIEW", RemovalOutcome::Absent, "REVIEW 2|B"},
      {"another case", "review", "REVIEW", RemovalOutcome::Absent, "review"},
      {"blank slot", "", "REVIEW", RemovalOutcome::Absent, ""},
      {"no text", "A||B", "", RemovalOutcome::Absent, "A||B"},
  };
  for (const Case& c : cases) {
    Slot slot;
    slot.Assign(c.slot);
    EXPECT_EQ(RemoveFromSlot(slot, c.text), c.outcome) << c.what;
    Slot want;
    want.Assign(c.after);
    EXPECT_EQ(slot.View(), want.View()) << c.what;
  }
}

}  // namespace
}  // namespace veltrano::velcal
