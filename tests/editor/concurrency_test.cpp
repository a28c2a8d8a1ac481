// The editor's save while another process changes vl.dat under it: the save
// finds its day afresh when it writes, so record numbers that moved since the
// day was read cannot send it into another day's record, and it writes only the
// lines this copy changed, so another writer's lines in the same day are kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/key_codes.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/child_work.h"

namespace veltrano::testing {
namespace {

// As deleting days does: a complete copy without the first record, renamed over vl.dat.
bool ReplaceWithoutFirstRecord(const DataDirectory& data) {
  const std::string bytes = ReadFileBytes(data.DayFilePath());
  const std::string copyName = data.PathOf("vl.tmp");
  {
    std::ofstream copy(copyName, std::ios::binary | std::ios::trunc);
    copy << bytes.substr(kRecordSize);
    if (!copy.flush()) return false;
  }
  return std::rename(copyName.c_str(), data.DayFilePath().c_str()) == 0;
}

class EditorConcurrencyTest : public EditorTest {
 protected:
  // Runs `otherCopy` in another process just before the editor gets F10.
  void SaveAfter(const std::function<bool()>& otherCopy) {
    BeforeKey(kKeyF10, [otherCopy] { EXPECT_TRUE(SucceedsInChild(otherCopy)); });
    terminal.Key(kKeyF10);
  }
};

TEST_F(EditorConcurrencyTest, SaveLandsInTheDaysRecordAfterTheFileWasCompacted) {
  AppendRawRecord(state.data.DayFilePath(), 100, {{1, "FIRST"}});
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "TARGET"}});
  AppendRawRecord(state.data.DayFilePath(), 200, {{1, "THIRD"}});
  const std::string third = ReadFileBytes(state.data.DayFilePath()).substr(2 * kRecordSize);
  terminal.Type("edited");
  SaveAfter([this] { return ReplaceWithoutFirstRecord(state.data); });
  EditDay();
  const std::string bytes = ReadFileBytes(state.data.DayFilePath());
  ASSERT_EQ(bytes.size(), 2u * kRecordSize);
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("EDITED"));
  EXPECT_EQ(bytes.substr(kRecordSize), third) << "the day after it is untouched";
  EXPECT_EQ(state.recordNumber, 1);
}

TEST_F(EditorConcurrencyTest, NewDayIsAppendedAfterADayAnotherCopyAppended) {
  AppendRawRecord(state.data.DayFilePath(), 100, {{1, "FIRST"}});
  terminal.Type("new day");
  SaveAfter([this] {
    AppendRawRecord(state.data.DayFilePath(), 300, {{1, "THEIRS"}});
    return true;
  });
  EditDay();
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()).size(), 3u * kRecordSize);
  EXPECT_EQ(StoredSlot(300, 1), SlotOf("THEIRS"));
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("NEW DAY"));
  EXPECT_EQ(state.recordNumber, 3);
}

// As repeat scheduling in another copy does: one of its lines into the open day.
bool WriteLines(DataDirectory& data, const std::vector<std::pair<SlotIndex, std::string>>& lines) {
  UpdateDayRecord(data, kEditedDay, [&](DayRecord& record) {
    for (const auto& [slot, text] : lines) record.At(slot).Assign(text);
  });
  return true;
}

TEST_F(EditorConcurrencyTest, AnotherWritersLinesSurviveAndALineBothChangedIsThisCopys) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "OLD"}, {2, "KEPT"}});
  terminal.Type("mine");
  SaveAfter([this] { return WriteLines(state.data, {{1, "THEIRS ONE"}, {3, "THEIRS THREE"}}); });
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("MINE"));
  EXPECT_EQ(StoredSlot(kEditedDay, 2), SlotOf("KEPT"));
  EXPECT_EQ(StoredSlot(kEditedDay, 3), SlotOf("THEIRS THREE"));
  EXPECT_EQ(ReadFileBytes(state.data.DayFilePath()).size(), static_cast<std::size_t>(kRecordSize));
}

// Clear date blanks the lines this copy saw; a line another writer added
// meanwhile was never on this copy's screen and stays.
TEST_F(EditorConcurrencyTest, ClearDateBlanksOnlyTheLinesThisCopySaw) {
  AppendRawRecord(state.data.DayFilePath(), kEditedDay, {{1, "SEEN"}, {40, "SEEN TOO"}});
  terminal.Key(kKeyF3);
  SaveAfter([this] { return WriteLines(state.data, {{5, "ADDED"}}); });
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf(""));
  EXPECT_EQ(StoredSlot(kEditedDay, 40), SlotOf(""));
  EXPECT_EQ(StoredSlot(kEditedDay, 5), SlotOf("ADDED"));
}

}  // namespace
}  // namespace veltrano::testing
