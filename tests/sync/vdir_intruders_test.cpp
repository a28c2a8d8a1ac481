// Names in the vdir that are no item file to read: a symbolic link, a FIFO, a
// directory, a file with other names (hard links) of another user's. None is
// read, followed or replaced; each is said for what it is and left alone, and
// a state file that is one of them stops the sync before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

std::string NoteWith(const sync::SyncReport& report, const std::string& part) {
  for (const auto& note : report.notes)
    if (note.text.find(part) != std::string::npos) return note.text;
  return "";
}

std::string AllNotes(const sync::SyncReport& report) {
  std::string all;
  for (const auto& note : report.notes) all += note.text + "\n";
  return all;
}

class VdirIntrudersTest : public SyncWorld {
 protected:
  std::string InVdir(const std::string& name) const { return Vdir() + "/" + name; }
  std::string Outside(const std::string& name) const { return (Data().parent_path() / name).string(); }
};

TEST_F(VdirIntrudersTest, ALinkAFifoAndADirectoryAreSaidForWhatTheyAreAndLeftAlone) {
  fs::create_directories(Vdir());
  WriteWholeFile(Outside("elsewhere.ics"), PhoneEvent("far@away", "20240108T090000", "Read through a link"));
  fs::create_symlink(Outside("elsewhere.ics"), InVdir("linked.ics"));
  ASSERT_EQ(::mkfifo(InVdir("pipe.ics").c_str(), 0600), 0);
  fs::create_directory(InVdir("folder.ics"));
  const sync::SyncReport report = Sync();  // never waits on the FIFO
  const struct {
    const char* file;
    const char* what;
  } cases[] = {
      {"linked.ics", "a symbolic link, not followed"},
      {"pipe.ics", "a FIFO, not a file"},
      {"folder.ics", "a directory, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(NoteWith(report, c.file), std::string(c.file) + ": left alone: it is " + c.what) << AllNotes(report);
  }
  EXPECT_EQ(SlotText(kMonday, k0900), "");
  EXPECT_TRUE(fs::is_symlink(InVdir("linked.ics")));
  EXPECT_TRUE(fs::is_fifo(InVdir("pipe.ics")));
  EXPECT_TRUE(fs::is_directory(InVdir("folder.ics")));

  // An event's own file that became a link waits for the next sync, its slot kept.
  PutSlot(kMonday, 13, "MINE");
  Sync();
  std::string file;
  for (const auto& entry : fs::directory_iterator(Vdir()))
    if (fs::is_regular_file(entry.symlink_status()) && entry.path().extension() == ".ics") file = entry.path().filename();
  ASSERT_FALSE(file.empty());
  fs::rename(InVdir(file), Outside("moved-away.ics"));
  fs::create_symlink(Outside("moved-away.ics"), InVdir(file));
  const sync::SyncReport waiting = Sync();
  EXPECT_EQ(NoteWith(waiting, file),
            file + ": cannot be read now (it is a symbolic link, not followed); left for the next sync")
      << AllNotes(waiting);
  EXPECT_EQ(SlotText(kMonday, 13), "MINE");
  EXPECT_TRUE(fs::is_symlink(InVdir(file)));
}

// While an event waits because its file became a link, what would land on its
// slot waits too (a new event, one moved there): joined now, its own file
// would be removed with its text held by a file nobody can read.
TEST_F(VdirIntrudersTest, WhatLandsOnTheSlotOfAnEventThatWaitsWaitsWithIt) {
  const DayNumber kTuesday = kMonday + 1;
  PutSlot(kMonday, k0900, "ALPHA");
  PutSlot(kTuesday, k0900, "BRAVO");
  PutSlot(kTuesday, 13, "CHARLIE");
  Sync();
  Sync();  // sees its files as written: a change there is the phone's alone
  const auto fileWith = [&](const std::string& summary) {
    for (const auto& [name, content] : Files())
      if (EventIn(content) && EventIn(content)->summary == summary) return name;
    return std::string();
  };
  const std::string alpha = fileWith("ALPHA"), bravo = fileWith("BRAVO"), charlie = fileWith("CHARLIE");
  for (const std::string& file : {alpha, bravo}) {
    fs::rename(InVdir(file), Outside(file));
    fs::create_symlink(Outside(file), InVdir(file));
  }
  const std::string incoming = PhoneEvent("new@phone", "20240108T090000", "New");
  PutFile("new.ics", incoming);
  const std::string moved = PhoneEvent(EventIn(Files().at(charlie))->uid, "20240109T090000", "Charlie");
  PutFile(charlie, moved);

  const sync::SyncReport waiting = Sync();
  EXPECT_EQ(SlotText(kMonday, k0900), "ALPHA");
  EXPECT_EQ(SlotText(kTuesday, k0900), "BRAVO");
  EXPECT_EQ(SlotText(kTuesday, 13), "CHARLIE");
  EXPECT_EQ(ReadWholeFile(InVdir("new.ics")), incoming);
  EXPECT_EQ(ReadWholeFile(InVdir(charlie)), moved);
  for (const std::string& file : {std::string("new.ics"), charlie})
    EXPECT_NE(NoteWith(waiting, file + " left for the next sync"), "") << AllNotes(waiting);

  for (const std::string& file : {alpha, bravo}) {
    fs::remove(InVdir(file));
    fs::rename(Outside(file), InVdir(file));
  }
  Sync();
  EXPECT_EQ(SlotText(kMonday, k0900), "ALPHA|NEW");
  EXPECT_EQ(SlotText(kTuesday, k0900), "BRAVO|CHARLIE");
  EXPECT_EQ(SlotText(kTuesday, 13), "");
  EXPECT_EQ(EventIn(ReadWholeFile(InVdir(alpha)))->summary, "ALPHA|NEW");
  EXPECT_EQ(EventIn(ReadWholeFile(InVdir(bravo)))->summary, "BRAVO|CHARLIE");
}

// Another user's file with a second name in a vdir both may write (as with
// fs.protected_hardlinks=0 a link to a file the user cannot otherwise reach).
TEST_F(VdirIntrudersTest, AHardLinkOfAnotherUsersIsNotRead) {
  const std::string why = testing::WhyNoOtherUser();
  if (!why.empty()) GTEST_SKIP() << why;
  fs::create_directories(Vdir());
  ASSERT_EQ(::chmod(Data().parent_path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Vdir().c_str(), 01777), 0);
  if (const std::string cannot = testing::WhyCannotPlantIn(Vdir()); !cannot.empty()) GTEST_SKIP() << cannot;
  const std::string event = PhoneEvent("theirs@elsewhere", "20240108T090000", "Their secret");
  const std::string single = PhoneEvent("single@elsewhere", "20240108T100000", "Their invitation");
  ASSERT_TRUE(testing::PlantAs(testing::kNobodyUser, [&] {
    WriteWholeFile(InVdir("theirs.ics"), event);
    WriteWholeFile(InVdir("single.ics"), single);
    return ::link(InVdir("theirs.ics").c_str(), InVdir(".hidden-name").c_str()) == 0;
  }));
  const sync::SyncReport report = Sync();
  EXPECT_EQ(NoteWith(report, "theirs.ics"),
            "theirs.ics: left alone: it is a file with other names (hard links) that belongs to another user "
            "(uid 65534), not read")
      << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k0900), "");
  EXPECT_EQ(SlotText(kMonday, 13), "THEIR INVITATION") << "a file of theirs with one name is an item like any";
  EXPECT_EQ(ReadWholeFile(InVdir("theirs.ics")), event);
}

TEST_F(VdirIntrudersTest, AStateFileThatIsNoFileStopsTheSyncWritingNothing) {
  PutSlot(kMonday, k0900, "MINE");
  const std::string state = InVdir(sync::kSyncStateFileName);
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* said;
  } cases[] = {
      {"link", [&] { fs::create_symlink(Outside("old.state"), state); }, "a symbolic link, not followed"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0); }, "a FIFO, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Vdir());
    fs::create_directories(Vdir());
    c.plant();
    try {
      Sync();
      ADD_FAILURE() << "synced";
    } catch (const sync::SyncRefused& refused) {
      EXPECT_EQ(std::string(refused.what()),
                state + ": " + c.said + "; nothing synced: move it away to sync this vdir afresh");
    }
    std::size_t items = 0;
    for (const auto& entry : fs::directory_iterator(Vdir())) items += entry.path().extension() == ".ics";
    EXPECT_EQ(items, 0u);
  }
}

}  // namespace
}  // namespace veltrano::sync_test
