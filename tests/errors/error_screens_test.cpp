// The error screens: each class's line on row 2 with the beeps, what each key
// does, and how the three policies differ.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/key_codes.h"
#include "console/screen_images.h"
#include "errors/error_screens.h"
#include "store/markers.h"
#include "tests/mainscreen/main_screen_fixture.h"

namespace veltrano {
namespace {

using testing::MainScreenTest;

// These texts leave out the error number. The tests that use them put a blank, the number and
// another blank in front, so with the blank each text starts with, error 53 is expected as " 53
// Bad File Mode", with two blanks after the number. They are compared character by character, so a
// change of wording or spacing in the handler has to be made here too.
constexpr const char* kInternal =
    " Internal Error - Stay on This Screen and Call Techninal Support";
constexpr const char* kDevice = " Device Fault - Check Printer  [A]bort/[R]etry";
constexpr const char* kFile = " Bad File Mode - Stay on This Screen and Call Technical Support";
constexpr const char* kLocked = " File Locked - Check With Other Operators [A]bort/[R]etry";
constexpr const char* kIsam = " ISAM Error - Stay on This Screen and Call  Technical Support";
constexpr const char* kEditDenied = " Edit Denied - File In Use By Another User [A]bort/[R]etry";
constexpr const char* kFileInUse =
    " File In Use - Appointment May Be Overwritten - Any Key To Continue";
constexpr const char* kUndefined =
    " Undefined Error - Stay on This Screen and Call Technical Support";

// In a text-mode attribute byte 0x80 is the blink bit and 0x0F is bright white on black. The
// colour number 31 says the same as 15 plus 16 for blinking.
constexpr int kBlinkingWhite = 0x8F;  // 31 on 0
// One beep is recorded as two tones, 400 and then 200, so a test that expects three beeps has to
// list six frequencies.
const std::vector<int> kOneBeep = {400, 200};

class ErrorScreenTest : public MainScreenTest {
 protected:
  // The handler draws over a painted main screen, not an empty one, so a row that is not put back
  // shows up as a difference from the copy taken here.
  ErrorScreenTest() {
    PaintImage(console.screen, images::MainScreen, kPresentationColour);
    before = console.screen;
  }
  // Row 2 as it was shown while the handler waited.
  std::string ShownLine(std::size_t length) const { return terminal.Shown().Text(2, 1, length); }

  Screen before;
};

// The policy is part of the case because the same number can belong to another class under another
// policy.
struct FatalCase {
  int number;
  HandlerPolicy policy;
  const char* text;
};

// The handler reports a fatal class by throwing FatalError, so a plain return from Handle is
// itself the failure.
TEST_F(ErrorScreenTest, FatalClassesEndAfterAnyKeyWithTheLineKept) {
  // Error 200 is undefined under Search, while under Main it offers a retry and under Repeat it is
  // only a warning. Error 0 has no class of its own and falls to the undefined line as well.
  const std::vector<FatalCase> cases = {
      {1, HandlerPolicy::Main, kInternal},     {26, HandlerPolicy::Main, kInternal},
      {56, HandlerPolicy::Main, kInternal},    {53, HandlerPolicy::Main, kFile},
      {61, HandlerPolicy::Main, kFile},        {75, HandlerPolicy::Main, kFile},
      {81, HandlerPolicy::Main, kFile},        {85, HandlerPolicy::Main, kIsam},
      {58, HandlerPolicy::Main, kUndefined},   {90, HandlerPolicy::Main, kUndefined},
      {200, HandlerPolicy::Search, kUndefined}, {53, HandlerPolicy::Search, kFile},
      {0, HandlerPolicy::Main, kUndefined},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.number);
    // The recorded tones add up over the loop; without clearing them the second case would see
    // four tones instead of two.
    terminal.ClearTones();
    // The key has to be queued before Handle runs, because Handle waits for it. What 'q' stands
    // for does not matter here, since a fatal line accepts whatever key comes.
    Press('q');
    ErrorHandler handler(console, c.policy, &state.marker);
    const std::string expected = ' ' + std::to_string(c.number) + " " + c.text;
    try {
      handler.Handle(c.number);
      ADD_FAILURE() << "no FatalError";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.number, c.number);
      EXPECT_EQ(error.line, expected);
    }
    EXPECT_EQ(TextAt(2, 1, expected.size()), expected);  // the screen stays unchanged
    EXPECT_EQ(AttrAt(2, 1), kBlinkingWhite);
    EXPECT_EQ(terminal.ToneFrequencies(), kOneBeep);
  }
}

// Through Run, the failed operation's own account rides along, for the
// terminal to show below the line once the program has ended.
TEST_F(ErrorScreenTest, AFatalFailureCarriesItsCause) {
  Press('q');
  ErrorHandler handler(console, HandlerPolicy::Main, &state.marker);
  try {
    handler.Run([]() -> int { throw IoError(76, "vl.dat: not followed"); });
    ADD_FAILURE() << "no FatalError";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.cause, "vl.dat: not followed");
    // Message() is what the user reads after the program has ended: the line from row 2, then the
    // cause on a line of its own behind the program's name.
    EXPECT_EQ(error.Message(), error.line + "\nveltrano: vl.dat: not followed");
  }
}

// Row 2 has room for the class's line only ("File Locked" for a directory
// the user may not write, too): the account of each failure the user got past
// is kept for the end of the run; an Edit Denied says all on its line.
TEST_F(ErrorScreenTest, TheCausesOfFailuresGotPastAreKeptForTheEnd) {
  // The keys are taken in the order queued: 'a' aborts the first Run, and 'r' answers the second
  // one's Edit Denied.
  Press('a');
  Press('r');
  ErrorHandler handler(console, HandlerPolicy::Main, &state.marker);
  EXPECT_THROW(handler.Run([]() -> int {
    throw IoError(70, "20000.use: open: Permission denied");
  }), AbortRequested);
  int calls = 0;
  handler.Run([&] {
    if (++calls == 1) throw IoError(200, "20000.use: day in use by another copy");
    return 0;
  });
  const std::vector<std::string> causes = ErrorCausesThisRun();
  // The list comes from a free function and not from this handler, so it may hold causes left by
  // other failures in the same process. Counting one exact text keeps the check independent of
  // them.
  EXPECT_EQ(std::count(causes.begin(), causes.end(), "20000.use: open: Permission denied"), 1);
  EXPECT_EQ(std::count(causes.begin(), causes.end(), "20000.use: day in use by another copy"), 0);
}

struct RetryCase {
  int number;
  const char* text;
};

// Here the handler returns true, which tells the caller to repeat the operation. The line is gone
// by then, so it is read from the screen as shown during the wait.
TEST_F(ErrorScreenTest, RetryClassesPutTheScreenBackOnR) {
  const std::vector<RetryCase> cases = {
      {24, kDevice}, {25, kDevice}, {27, kDevice}, {57, kDevice}, {68, kDevice},
      {63, kLocked}, {70, kLocked}, {200, kEditDenied},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.number);
    terminal.ClearTones();
    // Odd numbers are answered with 'r' and even ones with 'R' (25 and 24, for example), so the
    // loop covers both cases of the letter.
    Press(c.number % 2 ? 'r' : 'R');
    ErrorHandler handler(console, HandlerPolicy::Main, &state.marker);
    EXPECT_TRUE(handler.Handle(c.number));
    const std::string expected = ' ' + std::to_string(c.number) + " " + c.text;
    EXPECT_EQ(ShownLine(expected.size()), expected);
    EXPECT_EQ(terminal.Shown().At(2, 1).attr, kBlinkingWhite);
    EXPECT_EQ(terminal.ToneFrequencies(), kOneBeep);
    for (int row = 1; row <= 24; ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(TextAt(row, 1, 80), before.Text(row, 1, 80));
    }
  }
}

TEST_F(ErrorScreenTest, FileLockedLineHasTheNumbersBlanks) {
  Press('r');
  // The blank after the number and the one that starts the text stand side by side: " 70 " and "
  // File Locked" make the 16 characters compared.
  ErrorHandler(console, HandlerPolicy::Main).Handle(70);
  EXPECT_EQ(ShownLine(16), " 70  File Locked");
}

TEST_F(ErrorScreenTest, OtherKeysBeepAndAskAgain) {
  Press('x');
  Press(kKeyEnter);
  Press('r');
  ErrorHandler handler(console, HandlerPolicy::Main);
  EXPECT_TRUE(handler.Handle(25));
  // One beep comes with the line and one more for each of the two refused keys, 'x' and Enter,
  // which makes three pairs. The 'r' adds none.
  EXPECT_EQ(terminal.ToneFrequencies(), (std::vector<int>{400, 200, 400, 200, 400, 200}));
}

TEST_F(ErrorScreenTest, RunRepeatsTheFailedOperationOnRetry) {
  Press('r');
  Press('r');
  int calls = 0;
  ErrorHandler handler(console, HandlerPolicy::Main);
  const int result = handler.Run([&] {
    // Calls 1 and 2 fail and each uses up one queued 'r'; call 3 returns 42, which Run passes on
    // as its own result.
    if (++calls < 3) throw IoError(70, "locked");
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(calls, 3);
}

// A save of typed lines on a full disk waits for the user to make room; any
// other failure of a save, and a full disk elsewhere, are as they always were.
TEST_F(ErrorScreenTest, ASaveOnAFullDiskOffersRetryAndAbortKeepsTheDay) {
  // RunSave changes only the treatment of error 61, which Run treats as a fatal Bad File Mode. The
  // last two checks hold both borders: 53 inside a save and 61 outside one still end the program.
  Press('r');
  ErrorHandler handler(console, HandlerPolicy::Main);
  int calls = 0;
  EXPECT_EQ(handler.RunSave([&] {
    if (++calls == 1) throw IoError(61, "vl.dat: write: No space left on device");
    return 7;
  }), 7);
  EXPECT_EQ(ShownLine(55), " 61  Disk Full - Make Room on the Disk  [A]bort/[R]etry");
  EXPECT_EQ(console.screen.Text(2, 1, 80), before.Text(2, 1, 80)) << "row 2 put back";

  Press('a');
  try {
    handler.RunSave([] { throw IoError(61, "full"); });
    ADD_FAILURE() << "no abort";
  } catch (const AbortRequested& abort) {
    // The flag tells whoever catches the abort that the day being edited still holds lines that
    // were not saved.
    EXPECT_TRUE(abort.keepsCurrentDay);
  }

  Press('x');
  EXPECT_THROW(handler.RunSave([] { throw IoError(53, "gone"); }), FatalError);
  Press('x');
  EXPECT_THROW(handler.Run([] { throw IoError(61, "full"); }), FatalError) << "not a save";
}

TEST_F(ErrorScreenTest, MainAbortDeletesTheOwnMarker) {
  CreateMarker(state.data, state.marker, 5473);
  // Without this check the test could pass with no marker ever made, since the file's absence is
  // what it looks for at the end.
  ASSERT_TRUE(std::filesystem::exists(state.data.PathOf("5473.use")));
  Press('a');
  ErrorHandler handler(console, HandlerPolicy::Main, &state.marker);
  try {
    handler.Run([]() -> int { throw IoError(70, "locked"); });
    ADD_FAILURE() << "no AbortRequested";
  } catch (const AbortRequested& abort) {
    EXPECT_EQ(abort.policy, HandlerPolicy::Main);
  }
  EXPECT_FALSE(std::filesystem::exists(state.data.PathOf("5473.use")));
  EXPECT_FALSE(state.marker.own);
  EXPECT_EQ(TextAt(2, 1, 80), before.Text(2, 1, 80));
}

TEST_F(ErrorScreenTest, SearchAndRepeatAbortsKeepTheMarkerAndBalanceThePointer) {
  for (HandlerPolicy policy : {HandlerPolicy::Search, HandlerPolicy::Repeat}) {
    SCOPED_TRACE(static_cast<int>(policy));
    CreateMarker(state.data, state.marker, 5473);
    MouseReset(console);
    MouseShow(console);
    // Taken after the pointer has been reset and shown, so the count must come back to this value:
    // a handler that hides the pointer has to show it again even when it leaves by an exception.
    const int hides = console.pointerHides;
    Press('A');
    ErrorHandler handler(console, policy, &state.marker);
    try {
      handler.Handle(25);
      ADD_FAILURE() << "no AbortRequested";
    } catch (const AbortRequested& abort) {
      EXPECT_EQ(abort.policy, policy);
    }
    EXPECT_EQ(console.pointerHides, hides);
    EXPECT_TRUE(std::filesystem::exists(state.data.PathOf("5473.use")));
    // The second pass creates the same 5473.use, so this pass must not leave its own behind.
    DeleteOwnMarker(state.marker);
  }
}

TEST_F(ErrorScreenTest, RepeatInUseWarnsAndContinuesWithTheLineLeft) {
  Press('z');
  ErrorHandler handler(console, HandlerPolicy::Repeat);
  // False means go on without repeating the operation. No exception is thrown, and unlike after a
  // retry the warning stays on row 2.
  EXPECT_FALSE(handler.Handle(200));
  const std::string expected = std::string(" 200 ") + kFileInUse;
  EXPECT_EQ(TextAt(2, 1, expected.size()), expected);
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// A printer command's complaint stands on row 3 under the fault's line until
// the key that answers it (a control or a character the code page lacks
// shown as '?', cut at the width); [R]etry puts the rows back.
TEST_F(ErrorScreenTest, APrinterCommandsComplaintIsShownUntilTheKey) {
  Press('r');
  ErrorHandler handler(console, HandlerPolicy::Main, &state.marker);
  int calls = 0;
  handler.Run([&] {
    if (++calls == 1) {
      // The complaint is the third argument of IoError, apart from the cause in the second. The
      // escape byte, the accented letter and the Chinese character each test a different
      // conversion.
      throw IoError(25, "|lp: the command exited with status 1",
                    "lp: Error - No default destination.\x1b[2J caf\u00e9 \u4e2d" + std::string(80, '!'));
    }
    return 0;
  });
  // The escape byte and the Chinese character become '?', while the accented e has a place in the
  // code page, 0x82. These 46 characters leave room for 34 of the 80 exclamation marks.
  std::string note = "lp: Error - No default destination.?[2J caf\x82 ?";
  note.resize(80, '!');
  EXPECT_EQ(terminal.Shown().Text(3, 1, 80), note) << "while the key was awaited";
  EXPECT_EQ(ShownLine(std::strlen(kDevice) + 4), std::string(" 25 ") + kDevice);
  EXPECT_EQ(TextAt(3, 1, 80), before.Text(3, 1, 80)) << "put back by the key";

  Press('r');
  // Handle gets only the number and so has no complaint to show; row 3 must look untouched even
  // during the wait, with nothing left from the failure before.
  handler.Handle(25);
  EXPECT_EQ(terminal.Shown().Text(3, 1, 80), before.Text(3, 1, 80)) << "no complaint, no note";
}

}  // namespace
}  // namespace veltrano
