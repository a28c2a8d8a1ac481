// Export: an .ics file that libical reads back as the days hold them, stable
// UIDs, and the vdir rules (nothing changed: nothing written; one change: one
// file; a blank slot: its file gone; a file velcal did not write: untouched);
// an .ics replaced keeps its permissions and is never written through a link.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "store/fault_seam.h"
#include "tests/velcal/velcal_fixture.h"

namespace veltrano::velcal::testing {
namespace {

namespace fs = std::filesystem;

// SUMMARY by "date time" of every VEVENT of a calendar text, read by libical.
std::map<std::string, std::string> EventsOf(const std::string& text) {
  std::map<std::string, std::string> events;
  // The parsed tree belongs to the caller and is released by the icalcomponent_free below.
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  EXPECT_NE(calendar, nullptr);
  // EXPECT only records the failure and goes on, and ASSERT cannot be used in a function that
  // returns a value, so the null case has to leave here.
  if (calendar == nullptr) return events;
  // libical can return a calendar and still have met bad lines, which it keeps in the tree as
  // error properties; a non-null result alone does not show that the text was well formed.
  EXPECT_EQ(icalcomponent_count_errors(calendar), 0);
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
       e != nullptr; e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    // Both calls return text that libical owns, so it is copied into the map before the calendar
    // is freed. Two events with the same start would share one key, so the size of the map counts
    // distinct starts.
    events[icaltime_as_ical_string(icalcomponent_get_dtstart(e))] = icalcomponent_get_summary(e);
  }
  icalcomponent_free(calendar);
  return events;
}

// Searches the raw text and not the parsed tree. The line break in front of UID: keeps the same
// letters inside another line from matching.
std::set<std::string> UidsOf(const std::string& text) {
  std::set<std::string> uids;
  for (std::size_t at = text.find("\r\nUID:"); at != std::string::npos;
       at = text.find("\r\nUID:", at + 1)) {
    // Six is the length of the searched text, line break included. With a match at 10 and the
    // value "one", the value starts at 16, the next \r is at 19, and 19 - 10 - 6 gives its 3
    // characters.
    uids.insert(text.substr(at + 6, text.find('\r', at + 6) - at - 6));
  }
  return uids;
}

TEST_F(VelcalTest, ExportIsReadByLibicalAsTheDaysHoldThem) {
  Store(Day("01-05-2027"), 1, "LUNCH, BOB; \x03");
  // In iCalendar text \N is a line break, so without escaping the backslashes, \NOTES and \NEW
  // would come back with line breaks in them.
  Store(Day("01-04-2027"), 65, "C:\\NOTES\\NEW.TXT");
  ASSERT_EQ(Velcal({"export", "--ics", In("out.ics")}).status, 0);
  const std::map<std::string, std::string> expected = {
      {"20270104T230000", "C:\\NOTES\\NEW.TXT"}, {"20270105T070000", "LUNCH, BOB; \u2665"}};
  EXPECT_EQ(EventsOf(veltrano::testing::ReadFileBytes(In("out.ics"))), expected);
  EXPECT_FALSE(fs::exists(In("out.ics.velcal-" + std::to_string(::getpid()) + ".tmp")));
}

// Every file operation of an export over a calendar fails in turn: the run
// fails (exit 2) at each armed fault, the old calendar stays whole until the
// new one replaces it whole, and no temporary file is left.
TEST_F(VelcalTest, AnExportFailedAtAnyFileOperationLeavesTheOldCalendarWhole) {
  Store(Day("01-05-2027"), 1, "NEW LUNCH");
  const std::string old = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  for (int step = 1;; ++step) {
    SCOPED_TRACE("failing file operation " + std::to_string(step));
    veltrano::testing::WriteFileBytes(In("calendar.ics"), old);
    FailNthFileOperation(step, EIO);
    const VelcalRun run = Velcal({"export", "--ics", In("calendar.ics")});
    const bool fired = !FileFaultArmed();
    ClearFileFaults();
    EXPECT_EQ(run.status, fired ? 2 : 0) << run.err;
    const std::string now = veltrano::testing::ReadFileBytes(In("calendar.ics"));
    EXPECT_EQ(now == old, fired) << now;
    EXPECT_FALSE(fs::exists(In("calendar.ics.velcal-" + std::to_string(::getpid()) + ".tmp")));
    if (!fired) {
      EXPECT_NE(now.find("NEW LUNCH"), std::string::npos);
      break;
    }
    ASSERT_LT(step, 100);
  }
}

// An export over an existing file keeps that file's permissions (a calendar
// kept private stays private); a link planted at the target or at the
// temporary name is replaced, never written through.
TEST_F(VelcalTest, ExportReplacesTheTargetKeepingItsPermissionsAndNeverWritesThroughALink) {
  Store(Day("01-05-2027"), 1, "PRIVATE");
  veltrano::testing::WriteFileBytes(In("private.ics"), "");
  // Set after the file is written, so the mode does not depend on the umask the test runs under.
  ASSERT_EQ(::chmod(In("private.ics").c_str(), 0600), 0);
  ASSERT_EQ(Velcal({"export", "--ics", In("private.ics")}).status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(In("private.ics").c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type, which st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(veltrano::testing::ReadFileBytes(In("private.ics")).find("PRIVATE"), std::string::npos);

  // Both links lead to this one file, so a write through either of them would change its text.
  veltrano::testing::WriteFileBytes(In("canary"), "not a calendar");
  fs::create_symlink(In("canary"), In("linked.ics"));
  // The name holds the id of the exporting process, so the planted link is met only when Velcal
  // runs the command inside the test's own process.
  fs::create_symlink(In("canary"), In("planted.ics.velcal-" + std::to_string(::getpid()) + ".tmp"));
  for (const std::string& target : {In("linked.ics"), In("planted.ics")}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(Velcal({"export", "--ics", target}).status, 0);
    // is_symlink looks at the name itself and does not follow it. For planted.ics it also fails if
    // the planted link were merely renamed to the target.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(veltrano::testing::ReadFileBytes(In("canary")), "not a calendar");
  }
}

TEST_F(VelcalTest, ExportToStandardOutputAndADamagedIdFile) {
  Store(Day("01-05-2027"), 1, "STANDUP");
  const VelcalRun out = Velcal({"export", "--ics", "-", "--from", "2027-01-05"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(EventsOf(out.out), (std::map<std::string, std::string>{{"20270105T070000", "STANDUP"}}));
  EXPECT_EQ(Velcal({"export", "--ics", "-", "--from", "2027-01-06"}).status, 0)
      << "an empty calendar is still a calendar";

  // The id file is needed even for standard output. With a damaged one the command must print
  // nothing, so whatever reads the output never gets part of a calendar.
  veltrano::testing::WriteFileBytes(In("vl.id"), "not an id\n");
  const VelcalRun damaged = Velcal({"export", "--ics", "-"});
  EXPECT_EQ(damaged.status, 2);
  EXPECT_EQ(damaged.out, "");
  EXPECT_NE(damaged.err.find(In("vl.id") + ": not a data directory id"), std::string::npos) << damaged.err;
  EXPECT_EQ(veltrano::testing::ReadFileBytes(In("vl.id")), "not an id\n") << "left as it was";
}

// A vl.id that is no file of its own is said for what it is; nothing is
// followed, read or made in its place.
TEST_F(VelcalTest, AnIdFileThatIsALinkOrAFifoIsSaidForWhatItIs) {
  Store(Day("01-05-2027"), 1, "STANDUP");
  veltrano::testing::WriteFileBytes(In("other.id"), "0123456789abcdef\n");
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* said;
  } cases[] = {
      {"link", [&] { fs::create_symlink(In("other.id"), In("vl.id")); }, ": a symbolic link, not followed"},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(In("vl.id").c_str(), 0600), 0); }, ": a FIFO, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(In("vl.id"));
    c.plant();
    const VelcalRun run = Velcal({"export", "--ics", "-"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(In("vl.id") + c.said + " (the id must be a file of its own)"), std::string::npos)
        << run.err;
  }
}

TEST_F(VelcalTest, UidsStayAcrossAnEditAndDifferBetweenDirectories) {
  Store(Day("01-05-2027"), 9, "DENTIST");
  ASSERT_EQ(Velcal({"export", "--ics", In("before.ics")}).status, 0);
  Store(Day("01-05-2027"), 9, "DENTIST, MOVED TO ROOM 4");
  ASSERT_EQ(Velcal({"export", "--ics", In("after.ics")}).status, 0);
  const auto before = UidsOf(veltrano::testing::ReadFileBytes(In("before.ics")));
  // This has to be an ASSERT: two empty sets would compare equal below, and the last line of the
  // test dereferences begin().
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before, UidsOf(veltrano::testing::ReadFileBytes(In("after.ics"))));

  veltrano::testing::ScratchDirectory other("velcal-other");
  DataDirectory otherData(other.path().string());
  // Same day, slot and text as the first export, so only the directory can account for a different
  // UID.
  UpdateDayRecord(otherData, Day("01-05-2027"),
                  [](DayRecord& r) { r.At(9).Assign("DENTIST"); });
  const std::string otherIcs = (other.path() / "other.ics").string();
  ASSERT_EQ(Velcal({"--data", other.path().string(), "export", "--ics", otherIcs}).status, 0);
  const auto elsewhere = UidsOf(veltrano::testing::ReadFileBytes(otherIcs));
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_NE(*before.begin(), *elsewhere.begin());
}

// With --data, the files named on the command line are still where the user
// stands, as in any other program: only vl.dat and its side files are the
// data directory's. The names are given relative to the current directory.
TEST_F(VelcalTest, FilesNamedWithDataGivenAreTheCurrentDirectorysOwn) {
  const auto fromHere = [&](const std::string& name) { return fs::relative(In(name)).string(); };
  fs::create_directories(In("book"));
  veltrano::testing::WriteFileBytes(
      In("in.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                "UID:one\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270105T090000\r\n"
                "SUMMARY:dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  const VelcalRun imported = Velcal({"--data", In("book"), "import", fromHere("in.ics")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  const VelcalRun exported = Velcal({"--data", In("book"), "export", "--ics", fromHere("out.ics")});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(Velcal({"-d", In("book"), "export", "--vdir", fromHere("vdir")}).status, 0);
  // The summary was imported in small letters and is held in capitals, as the editor stores text.
  EXPECT_EQ(EventsOf(veltrano::testing::ReadFileBytes(In("out.ics"))),
            (std::map<std::string, std::string>{{"20270105T090000", "DENTIST"}}));
  EXPECT_FALSE(fs::exists(In("book/out.ics")));
  // Nothing made this directory beforehand, so the export has to create it. The distance to the
  // end iterator counts its entries: one file for the one event.
  EXPECT_EQ(std::distance(fs::directory_iterator(In("vdir")), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(In("book/vdir")));
}

// A target that is no regular file (a FIFO here; /dev/stdout or a printer
// device alike) is written into, never replaced by a file of the same name.
TEST_F(VelcalTest, ExportIntoAFifoWritesThroughIt) {
  Store(Day("01-05-2027"), 1, "STANDUP");
  ASSERT_EQ(::mkfifo(In("pipe.ics").c_str(), 0600), 0);
  // The reading end is opened first, because opening a FIFO for writing waits until there is a
  // reader. O_NONBLOCK lets this open return although no writer exists yet.
  const int reader = ::open(In("pipe.ics").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Nothing is read until the command has returned, so the calendar must fit in the pipe's buffer;
  // one short event does.
  const VelcalRun run = Velcal({"export", "--ics", In("pipe.ics")});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string received;
  char buffer[4096];
  // The loop ends at 0, when the writer has closed its end and the pipe is empty, or at -1 on an
  // error; because of O_NONBLOCK it cannot hang.
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(In("pipe.ics")));
  EXPECT_EQ(EventsOf(received), (std::map<std::string, std::string>{{"20270105T070000", "STANDUP"}}));
}

// A link to one of the process's descriptors (as /dev/stdout leads to
// /proc/self/fd/1) is written into, whatever the descriptor holds: a regular
// file (stdout sent to a file) or a pipe; the link stays. Import reads one the same way.
TEST_F(VelcalTest, ADescriptorOfTheProcessIsWrittenIntoAndReadFrom) {
  Store(Day("01-05-2027"), 1, "STANDUP");
  std::FILE* file = std::tmpfile();
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const auto descriptor = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };
  fs::create_symlink(descriptor(::fileno(file)), In("to-file"));
  fs::create_symlink(descriptor(pipeEnds[1]), In("to-pipe"));
  for (const char* link : {"to-file", "to-pipe"}) {
    SCOPED_TRACE(link);
    const VelcalRun run = Velcal({"export", "--ics", In(link)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(In(link)));
  }
  ::close(pipeEnds[1]);
  std::string piped;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, n);
  ::close(pipeEnds[0]);
  EXPECT_EQ(EventsOf(piped), (std::map<std::string, std::string>{{"20270105T070000", "STANDUP"}}));
  EXPECT_EQ(EventsOf(veltrano::testing::DrainedText(file)),
            (std::map<std::string, std::string>{{"20270105T070000", "STANDUP"}}));

  ASSERT_EQ(::pipe(pipeEnds), 0);
  std::string calendar = piped;
  calendar.replace(calendar.find("20270105T070000"), 15, "20270106T090000");
  ASSERT_EQ(::write(pipeEnds[1], calendar.data(), calendar.size()), static_cast<ssize_t>(calendar.size()));
  ::close(pipeEnds[1]);
  const VelcalRun imported = Velcal({"import", descriptor(pipeEnds[0]), "--from", "2027-01-01"});
  ::close(pipeEnds[0]);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(SlotText(Day("01-06-2027"), 9), "STANDUP");
}

// Tells a file left alone from one rewritten with the same bytes: replacing it by a rename gives
// another inode, and writing in place moves the modification time.
struct FileMark {
  ino_t inode;
  timespec modified;
  std::string bytes;
  bool operator==(const FileMark& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && bytes == o.bytes;
  }
};

// Keyed by file name, because a directory is listed in no particular order and a later state is
// compared name by name with an earlier one.
std::map<std::string, FileMark> Marks(const fs::path& directory) {
  std::map<std::string, FileMark> marks;
  for (const auto& entry : fs::directory_iterator(directory)) {
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    marks[entry.path().filename().string()] = {info.st_ino, info.st_mtim,
                                               veltrano::testing::ReadFileBytes(entry.path())};
  }
  return marks;
}

TEST_F(VelcalTest, VdirRewritesOnlyWhatChangedAndLeavesForeignFiles) {
  for (int slot = 1; slot <= 3; ++slot) Store(Day("01-05-2027"), slot, "MEETING " + std::to_string(slot));
  Store(Day("01-06-2027"), 5, "GONE SOON");
  fs::create_directories(In("vdir"));
  veltrano::testing::WriteFileBytes(In("vdir/someone-else.ics"), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
  ASSERT_EQ(Velcal({"export", "--vdir", In("vdir")}).status, 0);
  const auto first = Marks(In("vdir"));
  // Four appointments, one file each, and the foreign file.
  ASSERT_EQ(first.size(), 5u);
  for (const auto& [name, mark] : first) {
    if (name != "someone-else.ics") {
      EXPECT_EQ(EventsOf(mark.bytes).size(), 1u) << name;
    }
  }

  // The foreign file is not in the counts: 4 unchanged, though the directory holds 5 files.
  const VelcalRun again = Velcal({"export", "--vdir", In("vdir")});
  EXPECT_EQ(again.out, In("vdir") + ": 0 written, 0 removed, 4 unchanged\n");
  EXPECT_EQ(Marks(In("vdir")), first) << "nothing changed, so nothing was written";

  // The edited slot is the 1 written, the blanked one the 1 removed, and slots 1 and 3 the 2
  // unchanged, which leaves 4 of the 5 files.
  Store(Day("01-05-2027"), 2, "MEETING 2 MOVED");
  Store(Day("01-06-2027"), 5, "");
  ASSERT_EQ(Velcal({"export", "--vdir", In("vdir")}).out, In("vdir") + ": 1 written, 1 removed, 2 unchanged\n");
  auto now = Marks(In("vdir"));
  ASSERT_EQ(now.size(), 4u);
  for (const auto& [name, mark] : now) {
    // The name ends in the date and time of the slot, 07:15 for slot 2, and not in anything taken
    // from the text, so an edit lands in the same file.
    if (name.ends_with("20270105-0715.ics")) {
      EXPECT_EQ(EventsOf(mark.bytes).begin()->second, "MEETING 2 MOVED");
    } else {
      EXPECT_EQ(mark, first.at(name)) << name;
    }
  }
  // An export of other days answers only for those days' files.
  ASSERT_EQ(Velcal({"export", "--from", "2027-01-06", "--vdir", In("vdir")}).out,
            In("vdir") + ": 0 written, 0 removed, 0 unchanged\n");
  // No appointment is left from 2027-01-06 on, yet the three files of 2027-01-05 must stay: being
  // outside the range does not make them removed slots.
  EXPECT_EQ(Marks(In("vdir")).size(), 4u);
}

TEST_F(VelcalTest, RoundTripThroughAnEmptyDirectoryGivesTheSameEvents) {
  // Texts that are easily changed on the way: the mark that joins two appointments, line-drawing
  // characters, a backslash before a comma and one at the very end.
  Store(Day("01-05-2027"), 1, "NEW|OLD");
  Store(Day("01-05-2027"), 20, "\xC9\xCD\xBB A\\,B END\\");
  // With the 8 characters of "SUMMARY:" these 67 make 75, the longest line iCalendar allows before
  // folding.
  Store(Day("02-10-2027"), 65, std::string(67, 'Z'));
  ASSERT_EQ(Velcal({"export", "--ics", In("first.ics")}).status, 0);
  veltrano::testing::ScratchDirectory empty("velcal-empty");
  // FILE names are the user's, from the current directory, whatever --data says.
  const VelcalRun imported = Velcal({"--data", empty.path().string(), "import", In("first.ics")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  ASSERT_EQ(Velcal({"--data", empty.path().string(), "export", "--ics", In("second.ics")}).status, 0);
  const auto events = EventsOf(veltrano::testing::ReadFileBytes(In("first.ics")));
  // Without this count two empty maps would pass as equal. Events are compared and not file bytes,
  // since the UIDs differ between data directories.
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(EventsOf(veltrano::testing::ReadFileBytes(In("second.ics"))), events);
  EXPECT_TRUE(std::filesystem::exists(empty.path() / "vl.dat"));
}

}  // namespace
}  // namespace veltrano::velcal::testing
