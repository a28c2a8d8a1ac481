// The editor's save while another process changes vl.dat under it: the save
// finds its day afresh when it writes, so record numbers that moved since the
// day was read cannot send it into another day's record.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "console/key_codes.h"
#include "tests/editor/editor_fixture.h"

namespace veltrano::testing {
namespace {

// Runs `work` in a forked child and waits for it; true when it succeeded.
bool InAnotherProcess(const std::function<bool()>& work) {
  const pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// As deleting days does: a complete copy without the first record, renamed over vl.dat.
bool ReplaceWithoutFirstRecord(const std::string& fileName) {
  const std::string bytes = FileBytes(fileName);
  {
    std::ofstream copy("vl.tmp", std::ios::binary | std::ios::trunc);
    copy << bytes.substr(kRecordSize);
    if (!copy.flush()) return false;
  }
  return std::rename("vl.tmp", fileName.c_str()) == 0;
}

class EditorConcurrencyTest : public EditorTest {
 protected:
  // Runs `otherCopy` in another process just before the editor gets F10.
  void SaveAfter(const std::function<bool()>& otherCopy) {
    BeforeKey(kKeyF10, [otherCopy] { EXPECT_TRUE(InAnotherProcess(otherCopy)); });
    terminal.Key(kKeyF10);
  }
};

TEST_F(EditorConcurrencyTest, SaveLandsInTheDaysRecordAfterTheFileWasCompacted) {
  AppendRawRecord(state.fileName, 100, {{1, "FIRST"}});
  AppendRawRecord(state.fileName, kEditedDay, {{1, "TARGET"}});
  AppendRawRecord(state.fileName, 200, {{1, "THIRD"}});
  const std::string third = FileBytes(state.fileName).substr(2 * kRecordSize);
  terminal.Type("edited");
  SaveAfter([this] { return ReplaceWithoutFirstRecord(state.fileName); });
  EditDay();
  const std::string bytes = FileBytes(state.fileName);
  ASSERT_EQ(bytes.size(), 2u * kRecordSize);
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("EDITED"));
  EXPECT_EQ(bytes.substr(kRecordSize), third) << "the day after it is untouched";
  EXPECT_EQ(state.recordNumber, 1);
}

TEST_F(EditorConcurrencyTest, NewDayIsAppendedAfterADayAnotherCopyAppended) {
  AppendRawRecord(state.fileName, 100, {{1, "FIRST"}});
  terminal.Type("new day");
  SaveAfter([this] {
    AppendRawRecord(state.fileName, 300, {{1, "THEIRS"}});
    return true;
  });
  EditDay();
  EXPECT_EQ(FileBytes(state.fileName).size(), 3u * kRecordSize);
  EXPECT_EQ(StoredSlot(300, 1), SlotOf("THEIRS"));
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("NEW DAY"));
  EXPECT_EQ(state.recordNumber, 3);
}

}  // namespace
}  // namespace veltrano::testing
