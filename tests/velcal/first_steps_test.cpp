// What a new user trips over first: an import that says what it did, -h,
// export's choice of --ics or --vdir, an export into a directory that is not
// there (named as the user gave it) or a vdir whose parents are not there
// (made), and a vl.dat that holds no day records.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/velcal/velcal_fixture.h"

namespace veltrano::velcal::testing {
namespace {

namespace fs = std::filesystem;

// Both events fall on 2027-01-05, at 09:00 and 10:00, so the number of events (2) and of days (1)
// differ and a summary that mixed them up would fail.
const char* const kTwoEventsOneDay =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270105T090000\r\nSUMMARY:one\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270105T100000\r\nSUMMARY:two\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST_F(VelcalTest, ImportSaysHowManyEventsWentIntoHowManyDays) {
  veltrano::testing::WriteFileBytes(In("in.ics"), kTwoEventsOneDay);
  // The dry run has to come first: once the real import has run, both events would count as
  // already there.
  const VelcalRun dryRun = Velcal({"import", "--dry-run", In("in.ics")});
  EXPECT_EQ(dryRun.err, "velcal: " + In("in.ics") + ": would put 2 events into 1 day\n");
  EXPECT_FALSE(fs::exists(DayFile()));
  const VelcalRun imported = Velcal({"import", In("in.ics")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, In("in.ics") + ": 2 events into 1 day\n");
  EXPECT_EQ(Velcal({"import", In("in.ics")}).out, In("in.ics") + ": 0 events into 0 days, 2 were there already\n");
}

TEST_F(VelcalTest, ShortHelpAndExportsChoiceOfTarget) {
  const VelcalRun help = Velcal({"-h"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the very start, so this checks what the help begins
  // with.
  EXPECT_EQ(help.out.rfind("Usage: velcal ", 0), 0u) << help.out;
  Store(Day("01-05-2027"), 9, "DENTIST");
  const VelcalRun both = Velcal({"export", "--ics", In("a.ics"), "--vdir", In("v")});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("only one of --ics FILE and --vdir DIR"), std::string::npos) << both.err;
  EXPECT_NE(Velcal({"export"}).err.find("needs --ics FILE or --vdir DIR"), std::string::npos);
}

TEST_F(VelcalTest, ExportNamesAMissingDirectoryAndMakesAVdirsParents) {
  Store(Day("01-05-2027"), 9, "DENTIST");
  const VelcalRun missing = Velcal({"export", "--ics", In("no-such/days.ics")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(In("no-such")), std::string::npos) << missing.err;
  // An .ics is first written under a name ending in .tmp beside its target; that name must not
  // reach the user.
  EXPECT_EQ(missing.err.find(".tmp"), std::string::npos) << "the target, not a temporary file: " << missing.err;

  const VelcalRun vdir = Velcal({"export", "--vdir", In("calendars/veltrano/appointments")});
  EXPECT_EQ(vdir.status, 0) << vdir.err;
  EXPECT_EQ(std::distance(fs::directory_iterator(In("calendars/veltrano/appointments")), fs::directory_iterator()), 1);
}

TEST_F(VelcalTest, AFileOfOtherBytesIsNoBookAndIsLeftAlone) {
  // Three whole records long, so the length alone gives no ground for refusal and the content has
  // to.
  std::string bytes(3 * kRecordSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  veltrano::testing::WriteFileBytes(DayFile(), bytes);
  // The first element spells out its type because the bare braces after it give the list nothing
  // to deduce one from.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"agenda"}, {"add", "today", "9:00", "x"}, {"import", In("in.ics")}}) {
    const VelcalRun run = Velcal(command);
    EXPECT_EQ(run.status, 2) << command.front();
    // No in.ics is written in this test, so the import must complain of the day file before it
    // complains of its missing input.
    EXPECT_NE(run.err.find(DayFile() + " does not hold day records"), std::string::npos) << run.err;
  }
  EXPECT_EQ(veltrano::testing::ReadFileBytes(DayFile()), bytes);
  veltrano::testing::WriteFileBytes(DayFile(), "short");
  EXPECT_NE(Velcal({"agenda"}).err.find("shorter than one record"), std::string::npos);
  veltrano::testing::WriteFileBytes(DayFile(), "");
  // Zero bytes are zero records, not a record cut short: status 1, where the refused files above
  // gave 2.
  EXPECT_EQ(Velcal({"agenda"}).status, 1) << "an empty book is a book";
}

}  // namespace
}  // namespace veltrano::velcal::testing
