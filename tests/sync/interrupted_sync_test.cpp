// What a sync stopped part way leaves for the next one: its temporary files,
// removed by the next sync (only its own pattern, the running user's, older
// than that run), and its conflict notes, said by the run that finishes the
// work however far the stopped one got.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "store/io_error.h"
#include "sync/sync_state.h"
#include "tests/support/other_user.h"
#include "tests/sync/phone_event.h"
#include "tests/sync/sync_world.h"

namespace veltrano::sync_test {
namespace {

namespace fs = std::filesystem;
using sync::NoteKind;

const DayNumber kMonday = Day("01-08-2024");
constexpr SlotIndex k0900 = 9;

class InterruptedSyncTest : public SyncWorld {
 protected:
  std::string InVdir(const std::string& name) const { return Vdir() + "/" + name; }
  std::string State() const { return InVdir(sync::kSyncStateFileName); }

  // The one item file (there is no FIFO here for Files() to wait on).
  std::string OnlyFile() const {
    const auto files = Files();
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? "" : files.begin()->first;
  }
};

void SetModified(const std::string& path, std::time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(InterruptedSyncTest, TheNextSyncRemovesOnlyTheStaleTemporaryFilesOfItsOwn) {
  PutSlot(kMonday, k0900, "MINE");
  fs::create_directories(Vdir());
  const std::time_t now = std::time(nullptr);
  const bool asRoot = testing::WhyNoOtherUser().empty();
  const struct {
    const char* name;
    std::time_t modified;
    bool othersFile;
    bool removed;
  } cases[] = {
      {".velcal-4242-velcal-1-20240108-0900.ics.tmp", now - 3600, false, true},   // a killed sync's
      {".velcal-4242-.velcal-sync.state.tmp", now - 3600, false, true},           // its state's
      {".velcal-4243-velcal-1-20240108-0900.ics.tmp", now + 3600, false, false},  // newer than the lock
      {".velcal-4244-velcal-1-20240108-0900.ics.tmp", now - 3600, true, false},   // another user's
      {".velcal-x-velcal-1.ics.tmp", now - 3600, false, false},                   // not the pattern
      {".velcal-4245-.tmp", now - 3600, false, false},
      {"velcal-4246-x.ics.tmp", now - 3600, false, false},
  };
  for (const auto& c : cases) {
    if (c.othersFile && !asRoot) continue;
    WriteWholeFile(InVdir(c.name), "half an event");
    if (c.othersFile) {
      ASSERT_EQ(::chown(InVdir(c.name).c_str(), testing::kNobodyUser, testing::kNobodyUser), 0);
    }
    SetModified(InVdir(c.name), c.modified);
  }
  fs::create_symlink("/nowhere", InVdir(".velcal-4247-x.ics.tmp"));
  SetModified(InVdir(".velcal-4247-x.ics.tmp"), now - 3600);

  Sync();
  for (const auto& c : cases) {
    if (c.othersFile && !asRoot) continue;
    EXPECT_EQ(fs::exists(InVdir(c.name)), !c.removed) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(InVdir(".velcal-4247-x.ics.tmp"))) << "a link is no file of ours";
  EXPECT_EQ(Files().size(), 1u) << "the sync went on to write the slot's file";
}

// A conflict (the slot edited here, its file on the phone) under a failure at
// every file operation of the run in turn, then a clean run: wherever the
// first run stopped short of its final state, "changed on both sides" is said
// exactly once, by the run that finishes.
TEST_F(InterruptedSyncTest, AConflictIsSaidByTheRunThatFinishesAnInterruptedSync) {
  PutSlot(kMonday, k0900, "EDIT ME");
  Sync();
  const std::string file = OnlyFile();
  const std::string uid = EventIn(Files().at(file))->uid;
  const std::string startBook = testing::ReadFileBytes(InData("vl.dat"));
  const std::string startState = ReadWholeFile(State());
  const std::string startFile = Files().at(file);
  int betweenSlotsAndState = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failure at file operation " + std::to_string(step));
    testing::WriteFileBytes(InData("vl.dat"), startBook);
    WriteWholeFile(State(), startState);
    PutFile(file, startFile);
    PutSlot(kMonday, k0900, "EDITED HERE");
    PutFile(file, PhoneEvent(uid, "20240108T090000", "Edited there"));

    FailNthFileOperation(step, EIO);
    bool failed = false;
    try {
      Sync();
    } catch (const IoError&) {
      failed = true;
    }
    const bool fired = !FileFaultArmed();
    ClearFileFaults();
    if (!fired) break;  // the run had fewer operations than `step`
    EXPECT_TRUE(failed) << "the armed fault fired and the run went on";
    const std::string left = ReadWholeFile(State());
    const bool finished = left != startState && left.find("\n\t") == std::string::npos;
    const bool joined = SlotText(kMonday, k0900) != "EDITED HERE";
    betweenSlotsAndState += failed && !finished && joined;

    const sync::SyncReport report = Sync();
    EXPECT_EQ(SlotText(kMonday, k0900), "EDITED HERE|EDITED THERE");
    EXPECT_EQ(ReadWholeFile(State()).find("\n\t"), std::string::npos) << "nothing left to say";
    if (!failed || finished) continue;  // the first run said it, or got as far as its final state
    int said = 0;
    for (const auto& note : report.notes)
      said += note.kind == NoteKind::Conflict && note.text.find("changed on both sides") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(report.conflicts, 1);
    ASSERT_LT(step, 400);
  }
  EXPECT_GT(betweenSlotsAndState, 0) << "no failure fell between the slots and the state";
}

TEST(SyncStateNotes, NotesToSayGoThroughTheStateFileAsTheyWere) {
  sync::SyncState state{"0123456789abcdef", {{"a@b", "a.ics", 16078, 9, 1, 2, true}}, {}};
  state.pending = {{NoteKind::Conflict, "2024-01-08 09:00: changed on both sides: kept both as \"A|B\""},
                   {NoteKind::Joined, "tab\there, line\nbreak and back\\slash"}};
  EXPECT_EQ(sync::ParseSyncState(sync::FormatSyncState(state)), state);
  for (const char* damaged :
       {"\tconflict\n", "\tsaid\ttext\n", "\tjoined\tcut\\\n", "\tjoined\t\\x\n", "\tjoined\t\x1b[2J\n"}) {
    SCOPED_TRACE(damaged);
    EXPECT_THROW(sync::ParseSyncState("velcal-sync 1\ndirectory\tx\n" + std::string(damaged)), sync::SyncStateError);
  }
}

}  // namespace
}  // namespace veltrano::sync_test
