// A window made too small while a line is being edited: the keys pressed
// meanwhile (Esc among them, which would leave without saving) are held back,
// and the line typed before and after is saved whole.
#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "tests/editor/editor_fixture.h"

namespace veltrano::testing {
namespace {

using SmallWindowEditorTest = EditorTest;

TEST_F(SmallWindowEditorTest, EscInATooSmallWindowLosesNoTyping) {
  terminal.Type("lunch").WindowSize(20, 70).Key(kKeyEsc).Type("zz").Key(kKeyF10);
  terminal.WindowSize(25, 80).Type(" at one").Key(kKeyF10);
  EditDay();
  EXPECT_EQ(StoredSlot(kEditedDay, 1), SlotOf("LUNCH AT ONE"));
  EXPECT_FALSE(MarkerLeft());
}

}  // namespace
}  // namespace veltrano::testing
