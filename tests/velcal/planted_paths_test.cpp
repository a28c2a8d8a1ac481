// Paths on velcal's command line that pass through a link another user
// planted in a directory everyone can write (as /tmp is): refused with exit 2
// naming the path and why, before anything is read or written through them;
// a FIFO or device is written into only where the user named it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/support/other_user.h"
#include "tests/velcal/velcal_fixture.h"

namespace veltrano::velcal::testing {
namespace {

namespace fs = std::filesystem;
using veltrano::testing::kNobodyUser;
using veltrano::testing::PlantLinkAs;
using veltrano::testing::ReadFileBytes;

constexpr const char* kRefused = "a symbolic link that belongs to another user";

const std::string kSecretEvent =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:secret@root\r\n"
    "DTSTAMP:20270101T000000Z\r\nDTSTART:20270105T090000\r\nSUMMARY:SECRET\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// shared/: root's, writable by all and sticky, like /tmp. private/: root's
// alone, holding a book, a vdir and a FIFO that nobody else may reach.
class PlantedPathsTest : public VelcalTest {
 protected:
  void SetUp() override {
    VelcalTest::SetUp();
    const std::string why = veltrano::testing::WhyNoOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(directory_.path().c_str(), 0755), 0);
    MakeDirectory("shared", 01777);
    if (const std::string cannot = veltrano::testing::WhyCannotPlantIn(In("shared")); !cannot.empty()) {
      GTEST_SKIP() << cannot;
    }
    MakeDirectory("private", 0700);
    MakeDirectory("private/book", 0700);
    MakeDirectory("private/vdir", 0700);
    DataDirectory book(In("private/book"));
    UpdateDayRecord(book, Day("01-05-2027"), [](DayRecord& r) { r.At(9).Assign("SECRET"); });
    veltrano::testing::WriteFileBytes(In("private/vdir/secret.ics"), kSecretEvent);
    ASSERT_EQ(::chmod(In("private/vdir/secret.ics").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(In("private/printer").c_str(), 0600), 0);
  }

  void MakeDirectory(const std::string& name, mode_t mode) {
    ASSERT_TRUE(fs::create_directory(In(name)));
    ASSERT_EQ(::chmod(In(name).c_str(), mode), 0);
  }

  void Plant(const std::string& target, const std::string& at) {
    ASSERT_TRUE(PlantLinkAs(kNobodyUser, In(target), In(at))) << "nobody could not plant " << at;
  }

  std::set<std::string> NamesIn(const std::string& name) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(In(name))) names.insert(entry.path().filename());
    return names;
  }
};

// Every byte a writer put into the FIFO so far, read without waiting.
std::size_t BytesWaiting(int reader) {
  std::size_t total = 0;
  char piece[4096];
  for (ssize_t got; (got = ::read(reader, piece, sizeof piece)) > 0;) total += static_cast<std::size_t>(got);
  return total;
}

TEST_F(PlantedPathsTest, ExportThroughAnotherUsersLinkWritesNothingAnywhere) {
  Store(Day("01-05-2027"), 1, "MINE");
  // Held open for reading and writing, so that a writer would not wait for a reader.
  const int reader = ::open(In("private/printer").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  veltrano::testing::WriteFileBytes(In("private/notes.txt"), "root's notes");
  Plant("private/printer", "shared/cal.ics");
  Plant("private/notes.txt", "shared/notes.ics");
  for (const char* planted : {"shared/cal.ics", "shared/notes.ics"}) {
    SCOPED_TRACE(planted);
    const VelcalRun run = Velcal({"export", "--ics", In(planted)});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(In(planted) + ": " + kRefused), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_symlink(In(planted))) << "the link is left as it was";
  }
  EXPECT_EQ(BytesWaiting(reader), 0u);
  EXPECT_EQ(ReadFileBytes(In("private/notes.txt")), "root's notes");

  // The FIFO named directly is written into: the reader does see bytes.
  EXPECT_EQ(Velcal({"export", "--ics", In("private/printer")}).status, 0);
  EXPECT_GT(BytesWaiting(reader), 0u);

  // Another user's link in a directory only root writes is followed, but
  // still not into a FIFO: the user did not name it.
  fs::create_symlink(In("private/printer"), In("private/handed.ics"));
  ASSERT_EQ(::lchown(In("private/handed.ics").c_str(), kNobodyUser, kNobodyUser), 0);
  const VelcalRun handed = Velcal({"export", "--ics", In("private/handed.ics")});
  EXPECT_EQ(handed.status, 2);
  EXPECT_NE(handed.err.find("FIFO reached through another user's symbolic link: not written"), std::string::npos)
      << handed.err;
  EXPECT_EQ(BytesWaiting(reader), 0u);
  ::close(reader);
}

// A linked --data, --vdir or import FILE, the link as the last name or as a
// directory on the way: nothing of root's private book or vdir is read into
// this book, and nothing (no lock, no state, no event) is written there.
TEST_F(PlantedPathsTest, DataVdirAndImportThroughAnotherUsersLinkAreRefused) {
  Plant("private/book", "shared/book");
  Plant("private/vdir", "shared/vdir");
  Plant("private/vdir/secret.ics", "shared/secret.ics");
  Plant("private", "shared/hop");
  const std::string bookBefore = ReadFileBytes(In("private/book/vl.dat"));
  const std::set<std::string> vdirBefore = NamesIn("private/vdir");
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* refused;
  } cases[] = {
      {"linked data directory", {"--data", In("shared/book"), "agenda", "--days", "9"}, "shared/book"},
      {"link on the way to it", {"--data", In("shared/hop/book"), "agenda", "--days", "9"}, "shared/hop"},
      {"sync with a linked vdir", {"sync", "--vdir", In("shared/vdir")}, "shared/vdir"},
      {"sync through a link on the way", {"sync", "--vdir", In("shared/hop/vdir")}, "shared/hop"},
      {"export into a linked vdir", {"export", "--vdir", In("shared/vdir")}, "shared/vdir"},
      {"import from a link", {"import", In("shared/secret.ics")}, "shared/secret.ics"},
      {"import through a link on the way", {"import", In("shared/hop/vdir/secret.ics")}, "shared/hop"},
  };
  Store(Day("01-06-2027"), 1, "MINE");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const VelcalRun run = Velcal(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(In(c.refused) + ": " + kRefused), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(In("private/book/vl.dat")), bookBefore);
    EXPECT_EQ(NamesIn("private/vdir"), vdirBefore);
    EXPECT_EQ(SlotText(Day("01-05-2027"), 9), "(no record)") << "nothing of root's came in";
  }

  // Root's own link in the same directory is followed: the refusals above are
  // the owner rule's, not a path that leads nowhere.
  fs::create_symlink(In("private/book"), In("shared/own"));
  const VelcalRun own = Velcal({"--data", In("shared/own"), "agenda", "--days", "9"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find("SECRET"), std::string::npos) << own.out;
}

}  // namespace
}  // namespace veltrano::velcal::testing
