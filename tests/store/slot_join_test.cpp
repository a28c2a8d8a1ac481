// The one slot join under its three rules: the same slot and text, and what
// each rule makes of them where they differ (which text goes first, a join
// past 67, NULs, a text held as one part or as the cut end of a join).
#include "store/slot_join.h"

#include <gtest/gtest.h>

#include <string>

#include "store/day_record.h"

namespace veltrano {
namespace {

// Runs a table of held and added texts through JoinIntoSlot under three rules and compares the
// outcome, the joined text and the cut flag with what the table expects. Each row carries one
// expectation per rule, and a second small table pairs each rule with its column, so the loops
// visit every combination. SlotHolds is checked on the same inputs against the same expectation. A
// separate test covers how SlotParts splits a text at its bars.
struct Expected {
  JoinOutcome outcome;
  std::string text;  // when Written
  bool cut = false;
};

// Rows are filled by position, so the three expectations must stay in the order repeat, import,
// sync.
struct JoinCase {
  const char* what;
  std::string held;
  std::string text;
  Expected repeat, import, sync;
};

TEST(SlotJoin, TheThreeRulesSideBySide) {
  // With a bar and LUNCH this makes 64 + 1 + 5 = 70 characters, three more than fit: LUNCH in
  // front keeps 61 X's, LUNCH behind keeps only its first two letters.
  const std::string sixtyFour(64, 'X');
  // 75 characters cut to 67 leave BOOK, the bar and 62 of the 70 P's, so the last part is only a
  // beginning of the text that is joined again.
  const std::string cutJoin = ("BOOK|" + std::string(70, 'P')).substr(0, kSlotWidth);
  const auto held = [] { return Expected{JoinOutcome::Held, ""}; };
  const auto written = [](std::string text, bool cut = false) { return Expected{JoinOutcome::Written, text, cut}; };
  const JoinCase cases[] = {
      {"an empty slot takes the text with its indent", "", "  LUNCH", written("  LUNCH"), written("  LUNCH"),
       written("  LUNCH")},
      {"which text goes first", "DENTIST", "LUNCH", written("LUNCH|DENTIST"), written("LUNCH|DENTIST"),
       written("DENTIST|LUNCH")},
      {"the front text's indent", "DENTIST", "  LUNCH", written("LUNCH|DENTIST"), written("  LUNCH|DENTIST"),
       written("DENTIST|LUNCH")},
      {"the same text", " LUNCH ", "LUNCH", held(), held(), held()},
      {"held as one part", "TEAM | LUNCH", "LUNCH", written("LUNCH|TEAM | LUNCH"), held(), held()},
      {"a text with a bar, held whole", "A|B", "A|B", held(), held(), held()},
      {"past 67", sixtyFour, "LUNCH", written(("LUNCH|" + sixtyFour).substr(0, kSlotWidth), true),
       {JoinOutcome::TooLong, ""}, written((sixtyFour + "|LUNCH").substr(0, kSlotWidth), true)},
      {"held as the cut end of a join", cutJoin, std::string(70, 'P'),
       written(("PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP|" + cutJoin).substr(0, kSlotWidth),
               true),
       {JoinOutcome::TooLong, ""}, held()},
      {"a slot of NULs", std::string(3, '\0'), "LUNCH", written(std::string("LUNCH|") + std::string(3, '\0')),
       written("LUNCH"), written("LUNCH")},
      {"a blank text on text", "DENTIST", "  ", written("|DENTIST"), written("|DENTIST"), held()},
  };
  const struct {
    const char* name;
    const JoinRule& rule;
    // A pointer to member picks the rule's column out of whichever row is being tried.
    Expected JoinCase::*expected;
  } rules[] = {{"repeat", kRepeatJoin, &JoinCase::repeat},
               {"import", kImportJoin, &JoinCase::import},
               {"sync", kSyncJoin, &JoinCase::sync}};
  for (const JoinCase& c : cases) {
    for (const auto& r : rules) {
      SCOPED_TRACE(std::string(c.what) + ", " + r.name);
      const Expected& want = c.*r.expected;
      const SlotJoin join = JoinIntoSlot(c.held, c.text, r.rule);
      EXPECT_EQ(join.outcome, want.outcome);
      EXPECT_EQ(join.text, want.text);
      EXPECT_EQ(join.cut, want.cut);
      // Narrower than the Held outcome: a blank text on DENTIST is Held under sync, yet SlotHolds
      // must say false because there is no text to find.
      EXPECT_EQ(SlotHolds(c.held, c.text, r.rule), want.outcome == JoinOutcome::Held && !c.held.empty() &&
                                                        c.text.find_first_not_of(' ') != std::string::npos);
    }
  }
}

TEST(SlotJoin, PartsAreScannedWithTheirPlaces) {
  const auto parts = SlotParts(" A |B||C");
  ASSERT_EQ(parts.size(), 4u);
  const struct {
    std::string_view text;
    // Places count from 0 in the untrimmed text, with end one past the part: A loses its blanks
    // but still spans 0 to 3, and the empty part between two bars begins and ends at 6.
    std::size_t begin, end;
  } want[] = {{"A", 0, 3}, {"B", 4, 5}, {"", 6, 6}, {"C", 7, 8}};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].text, want[i].text) << i;
    EXPECT_EQ(parts[i].begin, want[i].begin) << i;
    EXPECT_EQ(parts[i].end, want[i].end) << i;
  }
  // An empty text still yields one part, not none.
  EXPECT_EQ(SlotParts("").size(), 1u);
}

}  // namespace
}  // namespace veltrano
