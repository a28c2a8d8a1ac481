// Cut, copy, paste, clear date and new date, driven through the day editor's
// keys: the clipboard outlives the editor; only a save reaches vl.dat.
#include "editor/day_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "console/key_codes.h"
#include "tests/editor/editor_fixture.h"

namespace veltrano::testing {
namespace {

using DayCommandsTest = EditorTest;

TEST_F(DayCommandsTest, ClipboardCarriesALineFromOneDayToAnother) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{2, "meeting at noon"}});
  // Down reaches slot 2 and F6 copies it. Visiting the line has already put it in capitals, so the
  // clipboard and the file both get MEETING AT NOON padded to 67 characters.
  terminal.Key(kKeyDown).Key(kKeyF6).Key(kKeyF10);
  EditDay(kEditedDay);
  EXPECT_EQ(state.clipboard, SlotOf("MEETING AT NOON")) << "the line as edited, 67 characters";
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("MEETING AT NOON")) << "copy leaves the line";

  // A page holds 13 lines, so PgDn goes from slot 1 to slot 14, the first of page 2. The same
  // state serves both edits, which is how the clipboard reaches the second day.
  terminal.Key(kKeyPgDn).Key(kKeyF7).Key(kKeyF10);
  EditDay(kOtherDay);
  EXPECT_EQ(StoredSlot(kOtherDay, 14), SlotOf("MEETING AT NOON"));
  EXPECT_EQ(TextAt(11, 12, 15), "MEETING AT NOON") << "shown at once when the edit restarts";
}

TEST_F(DayCommandsTest, CutThenEscKeepsTheFileButFillsTheClipboard) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "DOCTOR"}});
  const std::string before = ReadFileBytes(state.data.DayFilePath());
  // The cut changes the day in memory and the clipboard at once; Esc drops the first and leaves
  // the second.
  terminal.Key(kKeyF5).Key(kKeyEsc);
  EditDay();
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()), before);
  EXPECT_EQ(state.clipboard, SlotOf("DOCTOR"));
}

TEST_F(DayCommandsTest, CutBlanksTheLineAndPasteWritesItElsewhere) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "DOCTOR"}, {3, "GYM"}});
  terminal.Key(kKeyF5).Key(kKeyDown).Key(kKeyDown).Key(kKeyF7).Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf(""));
  EXPECT_EQ(StoredSlot(kEditedDay, 3), SlotOf("DOCTOR")) << "paste overwrites the whole line";
  EXPECT_EQ(state.clipboard, SlotOf("DOCTOR")) << "paste leaves the clipboard";
}

TEST_F(DayCommandsTest, PasteBeforeAnyCutOrCopyBlanksTheLine) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "DOCTOR"}});
  terminal.Key(kKeyF7).Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf(""));
  // An empty clipboard pastes as a blank line and stays empty; it is not filled out to 67 blanks.
  EXPECT_TRUE(state.clipboard.empty());
}

TEST_F(DayCommandsTest, CutOfABlankLinePastesABlankLine) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{2, "KEEP"}});
  terminal.Key(kKeyF5).Key(kKeyDown).Key(kKeyF7).Key(kKeyF10);
  EditDay();
  // A blank line is cut like any other: the clipboard becomes 67 blanks, not empty, and the paste
  // then wipes KEEP.
  EXPECT_EQ(state.clipboard, std::string(67, ' '));
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf(""));
}

TEST_F(DayCommandsTest, ClearDateThenEscLeavesTheFile) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "A"}, {30, "B"}, {65, "C"}});
  const std::string before = ReadFileBytes(state.data.DayFilePath());
  terminal.Key(kKeyDown).Key(kKeyF3).Key(kKeyEsc);
  EditDay();
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()), before);
}

TEST_F(DayCommandsTest, ClearDateThenSaveWritesABlankRecord) {
  AppendRawRecord(state.data.DayFilePath(), 61, {{1, "OTHER"}});
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "A"}, {2, "B"}, {30, "C"}, {65, "D"}});
  terminal.Key(kKeyDown).Key(kKeyF3);
  // The cursor is still on slot 2 after the clear, so the x lands there, as a capital.
  terminal.Type("x").Key(kKeyLeft).Key(kKeyF10);
  EditDay();
  const std::string bytes = ReadFileBytes(state.data.DayFilePath());
  ASSERT_EQ(bytes.size(), 2u * 4357) << "the record stays in the file";
  // A record is 2 bytes of day number and 65 lines of 67 characters: 2 + 4355 = 4357. Slot 2
  // starts at offset 67 of the text, and 4357 + 2 skips the first record and this one's day
  // number.
  std::string expected(65 * 67, ' ');
  expected[67] = 'X';  // typed after the clear, into slot 2
  EXPECT_EQ(bytes.substr(4357 + 2), expected);
  EXPECT_EQ(StoredSlot(61, 1), SlotOf("OTHER"));
}

TEST_F(DayCommandsTest, ClearDateBlanksTheListAndKeepsTheLine) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "A"}, {13, "B"}});
  terminal.Key(kKeyDown).Key(kKeyDown).Key(kKeyF3).Key(kKeyEsc);
  EditDay();
  const Screen& shown = terminal.Shown();
  EXPECT_EQ(shown.Text(11, 12, 67), std::string(67, ' '));
  EXPECT_EQ(shown.Text(23, 12, 67), std::string(67, ' '));
  // Row 23 is slot 13, in the plain list colour; row 13 is slot 3, reached by the two Downs.
  EXPECT_EQ(shown.At(23, 12).attr, 0x0E);
  EXPECT_EQ(shown.At(13, 12).attr, 0x70) << "the cursor stays on the current row";
  EXPECT_EQ(shown.Text(11, 3, 8), "07:00 am") << "the labels stay";
}

TEST_F(DayCommandsTest, NewDateSavesEvenWithoutAChange) {
  terminal.Key(kKeyF2);
  EditDay();
  // Nothing was typed, yet a whole blank record is written for a day that had none.
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()).size(), 4357u);
  EXPECT_FALSE(MarkerLeft());
}

}  // namespace
}  // namespace veltrano::testing
