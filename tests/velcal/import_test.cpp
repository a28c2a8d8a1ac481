// Import: where each kind of start lands (under TZ=Europe/Berlin), what is
// skipped and said, the merge with what a slot holds, a day open in another
// copy's editor, and a file that does not parse writing nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/markers.h"
#include "tests/velcal/velcal_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano::velcal::testing {
namespace {

std::string Calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// Each property must bring its own CRLF, since END:VEVENT follows directly; an empty string is
// fine too. The properties start on the fourth line of the event. Two events given the same uid
// are one series and its override.
std::string Event(const std::string& uid, const std::string& properties) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + properties +
         "END:VEVENT\r\n";
}

// One event and the slot it must end up in. The name serves both as the event's UID and as the
// label of a failed check, so it has to differ from case to case.
struct PlacementCase {
  const char* name;
  std::string properties;
  const char* date;  // mm-dd-yyyy where it lands
  SlotIndex slot;
  std::string text;
};

// Slot 1 is 07:00 and each slot is a quarter of an hour, so 14:00 is 28 quarters later, slot 29,
// and 23:00 is slot 65, the last. A start between two slots goes to the earlier one: 10:10 lands
// in slot 13 (10:00) although 10:15 is nearer. An all-day event has no time and takes slot 1.
TEST_F(VelcalTest, EachKindOfStartLandsInItsLocalSlot) {
  const PlacementCase cases[] = {
      // 13:00 UTC is 14:00 in Berlin.
      {"UTC", "DTSTART:20270105T130000Z\r\nSUMMARY:utc call\r\n", "01-05-2027", 29, "UTC CALL"},
      {"TZID", "DTSTART;TZID=America/New_York:20270106T080000\r\nSUMMARY:ny\r\n", "01-06-2027",
       29, "NY"},  // 08:00 in New York is 14:00 in Berlin
      {"floating", "DTSTART:20270107T093000\r\nSUMMARY:floating\r\n", "01-07-2027", 11, "FLOATING"},
      {"all day", "DTSTART;VALUE=DATE:20270108\r\nSUMMARY:holiday\r\n", "01-08-2027", 1, "HOLIDAY"},
      {"off the grid", "DTSTART:20270109T101000\r\nSUMMARY:odd\r\n", "01-09-2027", 13, "ODD"},
      {"last slot", "DTSTART:20270110T230000\r\nSUMMARY:late\r\n", "01-10-2027", 65, "LATE"},
      {"long text", "DTSTART:20270111T070000\r\nSUMMARY:" + std::string(70, 'x') + "\r\n",
       "01-11-2027", 1, std::string(67, 'X')},
      {"outside the code page", "DTSTART:20270112T070000\r\nSUMMARY:tea \xe6\x97\xa5\r\n",
       "01-12-2027", 1, "TEA ?"},
  };
  std::string events;
  // All cases go through one import. Each has a date of its own, because two texts in one slot
  // would be joined and neither would match its expected text.
  for (const PlacementCase& c : cases) events += Event(c.name, c.properties);
  veltrano::testing::WriteFileBytes(In("in.ics"), Calendar(events));
  const VelcalRun run = Velcal({"import", In("in.ics")});
  // Status 1 does not mean that events were left out: every case is still found in its slot below.
  // The 70 letters are cut to 67, and the three UTF-8 bytes of one character become a single '?'.
  EXPECT_EQ(run.status, 1) << "the cut and the '?' are reported";
  EXPECT_NE(run.err.find("cut to 67"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("code page lacks"), std::string::npos) << run.err;
  for (const PlacementCase& c : cases) EXPECT_EQ(SlotText(Day(c.date), c.slot), c.text) << c.name;
}

// COUNT=4 gives January 4, 11, 18 and 25. The date removed by EXDATE still counts towards the
// four, so three are left and the series is not extended to February 1.
TEST_F(VelcalTest, WeeklyRuleWithAnExceptionAndStartsOutsideTheDay) {
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("weekly", "DTSTART:20270104T090000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n"
                                         "EXDATE:20270111T090000\r\nSUMMARY:standup\r\n") +
                         Event("early", "DTSTART:20270104T063000\r\nSUMMARY:early\r\n") +
                         Event("late", "DTSTART:20270104T233000\r\nSUMMARY:late\r\n")));
  const VelcalRun run = Velcal({"import", In("in.ics")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("skipped 2027-01-04 06:30 \"early\": starts before 07:00 am"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("skipped 2027-01-04 23:30 \"late\": starts after 11:00 pm"),
            std::string::npos) << run.err;
  // The agenda covers the whole month, so an early or late event moved to the nearest slot instead
  // of being skipped would show up on January 4.
  const VelcalRun agenda = Velcal({"agenda", "--from", "2027-01-01", "--to", "2027-01-31"});
  EXPECT_EQ(agenda.out,
            "2027-01-04\t09:00\tSTANDUP\n2027-01-18\t09:00\tSTANDUP\n2027-01-25\t09:00\tSTANDUP\n");
}

// The second component shares the UID, and its RECURRENCE-ID names the occurrence it stands for:
// January 11 at 09:00. Were the two not matched, that day would show both 09:00 and 11:00. The
// file has no VTIMEZONE, so the zone must be found by its name alone.
TEST_F(VelcalTest, AMovedOccurrenceReplacesItsDayOfTheSeries) {
  veltrano::testing::WriteFileBytes(
      In("in.ics"),
      Calendar(Event("series", "DTSTART;TZID=Europe/Berlin:20270104T090000\r\n"
                               "RRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:standup\r\n") +
               Event("series", "RECURRENCE-ID;TZID=Europe/Berlin:20270111T090000\r\n"
                               "DTSTART;TZID=Europe/Berlin:20270111T110000\r\n"
                               "SUMMARY:standup moved\r\n")));
  ASSERT_EQ(Velcal({"import", In("in.ics")}).status, 0);
  EXPECT_EQ(Velcal({"agenda", "--from", "2027-01-01", "--days", "31"}).out,
            "2027-01-04\t09:00\tSTANDUP\n2027-01-11\t11:00\tSTANDUP MOVED\n"
            "2027-01-18\t09:00\tSTANDUP\n");
}

TEST_F(VelcalTest, RepeatsAreExpandedOverAYearFromTodayOrTheDaysAsked) {
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("monthly", "DTSTART:20200115T100000\r\nRRULE:FREQ=MONTHLY\r\n"
                                          "SUMMARY:rent\r\n") +
                         Event("once", "DTSTART:20270301T100000\r\nSUMMARY:once\r\n")));
  std::string yearAhead;
  // The rule began in 2020, yet only the twelve occurrences from today on are expected, one on the
  // 15th of each month. The single event is appended after March 15 and put in its place
  // afterwards.
  for (int month = 1; month <= 12; ++month) {
    yearAhead += "2027-" + std::string(month < 10 ? "0" : "") + std::to_string(month) +
                 "-15\t10:00\tRENT\n";
    if (month == 3) yearAhead += "2027-03-01\t10:00\tONCE\n";
  }
  // Printed day by day: 03-01 comes before 03-15.
  yearAhead.replace(yearAhead.find("2027-03-15\t10:00\tRENT\n2027-03-01\t10:00\tONCE\n"), 44,
                    "2027-03-01\t10:00\tONCE\n2027-03-15\t10:00\tRENT\n");
  // Being a dry run, this leaves the book empty, so the agenda further down shows only what the
  // second import wrote.
  EXPECT_EQ(Velcal({"import", "--dry-run", In("in.ics")}).out, yearAhead)
      << "from today (2027-01-01) a year ahead, and the single event";
  // 46 days from May 1, the first one included, end on June 15 itself, so the second occurrence
  // sits on the last day of the window; with 45 it would be lost. Status 0 shows that occurrences
  // outside the window are no cause for a report.
  const VelcalRun asked = Velcal({"import", "--from", "2030-05-01", "--days", "46", In("in.ics")});
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(Velcal({"agenda", "--from", "2030-01-01", "--to", "2030-12-31"}).out,
            "2030-05-15\t10:00\tRENT\n2030-06-15\t10:00\tRENT\n")
      << "the single event lies outside the days asked for";
}

// A rule that repeats every second from weeks before the window runs out of
// the steps followed before it gets there: said as such, never as a rule with
// no day in the window.
TEST_F(VelcalTest, ARuleTooFrequentToFollowIsSaidToBe) {
  // From December 1 at 07:00 to the start of the window on January 1 there are 30 days and 17
  // hours, which makes 2,653,200 occurrences to step over before the first one that could count.
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("tick", "DTSTART:20261201T070000\r\nRRULE:FREQ=SECONDLY\r\n"
                                       "SUMMARY:tick\r\n")));
  const VelcalRun run = Velcal({"import", "--dry-run", In("in.ics")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("\"tick\": repeats more often than velcal follows"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("repeats, but not from"), std::string::npos) << run.err;
}

TEST_F(VelcalTest, SameFileTwiceChangesNothingAndOtherTextsStayBehind) {
  Store(Day("01-05-2027"), 9, "DENTIST");
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("a", "DTSTART:20270105T090000\r\nSUMMARY:review\r\n") +
                         Event("b", "DTSTART:20270106T090000\r\nSUMMARY:new\r\n")));
  ASSERT_EQ(Velcal({"import", In("in.ics")}).status, 0);
  // The imported text goes in front of what the slot held, with '|' between them. The second
  // import has to recognise its own text as one part of the joined slot, or it would put REVIEW in
  // front once more.
  EXPECT_EQ(SlotText(Day("01-05-2027"), 9), "REVIEW|DENTIST");
  const std::string before = veltrano::testing::ReadFileBytes(DayFile());
  const VelcalRun again = Velcal({"import", In("in.ics")});
  EXPECT_EQ(again.status, 0) << again.err;
  // Comparing the whole file also catches a change in a day or slot that the test does not look at
  // by name.
  EXPECT_EQ(veltrano::testing::ReadFileBytes(DayFile()), before);

  // A join past 67 characters is refused and said, the slot kept whole.
  Store(Day("01-07-2027"), 9, std::string(60, 'O'));
  // TOO LONG, the bar and the 60 letters make 8 + 1 + 60 = 69 characters. A single long text is
  // cut to 67, but a join is refused outright, since cutting it would lose the end of what the
  // user already had.
  veltrano::testing::WriteFileBytes(
      In("long.ics"), Calendar(Event("c", "DTSTART:20270107T090000\r\nSUMMARY:too long\r\n")));
  const VelcalRun refused = Velcal({"import", In("long.ics")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("would pass 67 characters"), std::string::npos) << refused.err;
  EXPECT_EQ(SlotText(Day("01-07-2027"), 9), std::string(60, 'O'));
}

TEST_F(VelcalTest, DryRunPrintsWhatWouldBeWrittenAndWritesNothing) {
  Store(Day("01-05-2027"), 9, "DENTIST");
  const std::string before = veltrano::testing::ReadFileBytes(DayFile());
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("a", "DTSTART:20270105T090000\r\nSUMMARY:review\r\n")));
  const VelcalRun run = Velcal({"import", "--dry-run", In("in.ics")});
  EXPECT_EQ(run.status, 0);
  // The line shows the slot as it would be after the merge, not just the imported text, which is
  // why the slot is filled beforehand.
  EXPECT_EQ(run.out, "2027-01-05\t09:00\tREVIEW|DENTIST\n");
  EXPECT_EQ(veltrano::testing::ReadFileBytes(DayFile()), before);
}

TEST_F(VelcalTest, ADayOpenInAnotherEditorIsSkippedUntilForced) {
  MarkerState editing;  // this process plays the other copy: it holds the marker's lock
  // The marker stays in place until the end of the test, so the forced import below has to get
  // past a live one rather than one left behind.
  CreateMarker(data_, editing, Day("01-05-2027"));
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("a", "DTSTART:20270105T090000\r\nSUMMARY:review\r\n")));
  const VelcalRun skipped = Velcal({"import", In("in.ics")});
  EXPECT_EQ(skipped.status, 1);
  EXPECT_NE(skipped.err.find("open in another copy's editor"), std::string::npos) << skipped.err;
  // The only day in the calendar was skipped, so there was nothing to write and not even an empty
  // day file may appear.
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
  EXPECT_EQ(Velcal({"import", "--force", In("in.ics")}).status, 0);
  EXPECT_EQ(SlotText(Day("01-05-2027"), 9), "REVIEW");
  DeleteOwnMarker(editing);
}

// An event with no title (no SUMMARY, or an empty one, which the standard
// allows) has nothing to write: it is said, and the file's other events go in.
TEST_F(VelcalTest, AnEventWithoutTextIsReportedAndTheOthersImported) {
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("titled", "DTSTART:20270105T090000\r\nSUMMARY:call\r\n") +
                         Event("untitled", "DTSTART:20270105T100000\r\n") +
                         Event("empty", "DTSTART:20270105T110000\r\nSUMMARY:\r\n")));
  const VelcalRun run = Velcal({"import", In("in.ics")});
  EXPECT_EQ(run.status, 1) << run.err;
  // With no title to quote, the message identifies the event by its date and time alone.
  EXPECT_NE(run.err.find("skipped 2027-01-05 10:00: the event has no text"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("skipped 2027-01-05 11:00: the event has no text"), std::string::npos) << run.err;
  EXPECT_EQ(SlotText(Day("01-05-2027"), 9), "CALL");
  EXPECT_EQ(SlotText(Day("01-05-2027"), 13), "");
}

// A date the book cannot hold is skipped like any other event it cannot take;
// the file's other events go in.
TEST_F(VelcalTest, AnEventOnADayTheBookCannotHoldIsSkippedAndTheOthersWritten) {
  // The range asked for spans everything the book can hold, so 1979-12-31 lies inside it and is
  // refused only as the one date excepted. 1899-12-31 lies before --from as well, and must still
  // be reported instead of being dropped silently as outside the range.
  veltrano::testing::WriteFileBytes(
      In("in.ics"), Calendar(Event("eve", "DTSTART:19791231T090000\r\nSUMMARY:new year's eve\r\n") +
                         Event("old", "DTSTART:18991231T090000\r\nSUMMARY:too old\r\n") +
                         Event("good", "DTSTART:20240301T090000\r\nSUMMARY:good\r\n")));
  const VelcalRun run = Velcal({"import", "--from", "1900-01-01", "--to", "2065-11-17", In("in.ics")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("skipped 1979-12-31 09:00 \"new year's eve\": not a day the book can hold "
                         "(1900-01-01 .. 2065-11-17, not 1979-12-31)"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("skipped 1899-12-31 09:00 \"too old\": not a day the book can hold"), std::string::npos)
      << run.err;
  EXPECT_EQ(SlotText(Day("03-01-2024"), 9), "GOOD");
}

// A cancelled meeting is no appointment: a cancelled event, or one occurrence
// of a series cancelled by its own component, is skipped and said.
TEST_F(VelcalTest, CancelledOccurrencesAreSkippedAndSaid) {
  // Two ways to cancel: "off" carries the status itself, while the second "series" component
  // cancels only the occurrence its RECURRENCE-ID names, leaving January 4 and 18.
  // STATUS:CONFIRMED must make no difference to "on".
  veltrano::testing::WriteFileBytes(
      In("in.ics"),
      Calendar(Event("off", "DTSTART:20270105T090000\r\nSTATUS:CANCELLED\r\nSUMMARY:call off\r\n") +
               Event("on", "DTSTART:20270105T100000\r\nSTATUS:CONFIRMED\r\nSUMMARY:call on\r\n") +
               Event("series", "DTSTART:20270104T090000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:standup\r\n") +
               Event("series", "RECURRENCE-ID:20270111T090000\r\nDTSTART:20270111T090000\r\n"
                               "STATUS:CANCELLED\r\nSUMMARY:standup\r\n")));
  const VelcalRun run = Velcal({"import", In("in.ics")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("skipped 2027-01-05 09:00 \"call off\": cancelled"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("skipped 2027-01-11 09:00 \"standup\": cancelled"), std::string::npos) << run.err;
  EXPECT_EQ(Velcal({"agenda", "--from", "2027-01-01", "--days", "31"}).out,
            "2027-01-04\t09:00\tSTANDUP\n2027-01-05\t10:00\tCALL ON\n2027-01-18\t09:00\tSTANDUP\n");
}

// METHOD:CANCEL after METHOD:REQUEST: what the invitation put in goes again,
// alone or as the part it was joined in front of other text; a slot changed
// since is left alone and said.
TEST_F(VelcalTest, ACancellationTakesBackWhatItsInvitationPutInWhereUnchanged) {
  // Builds the invitation or its cancellation with the same UIDs, starts and titles, so that one
  // can be matched to the other. A null status gives SEQUENCE:0 and no STATUS line; otherwise the
  // text is SEQUENCE:1 followed by the STATUS line.
  const auto message = [](const char* method, const char* status) {
    const std::string extra = std::string("SEQUENCE:") + (status ? "1\r\nSTATUS:" + std::string(status) : "0") + "\r\n";
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nMETHOD:" + std::string(method) + "\r\n" +
           Event("joined", "DTSTART:20270105T090000\r\nSUMMARY:review\r\n" + extra) +
           Event("alone", "DTSTART:20270105T100000\r\nSUMMARY:planning\r\n" + extra) +
           Event("edited", "DTSTART:20270105T110000\r\nSUMMARY:standup\r\n" + extra) + "END:VCALENDAR\r\n";
  };
  const DayNumber day = Day("01-05-2027");
  // Must be stored before the request is imported, so that slot 9 becomes a joined text, while
  // slot 13 (10:00) gets the imported text alone.
  Store(day, 9, "DENTIST");
  veltrano::testing::WriteFileBytes(In("request.ics"), message("REQUEST", nullptr));
  ASSERT_EQ(Velcal({"import", In("request.ics")}).status, 0);
  ASSERT_EQ(SlotText(day, 9), "REVIEW|DENTIST");
  // The new text still begins with STANDUP, but no '|' sets that word apart, so it is not the part
  // the invitation put in. Taking out a mere prefix would leave a piece of the user's own note.
  Store(day, 17, "STANDUP IN ROOM 5");

  veltrano::testing::WriteFileBytes(In("cancel.ics"), message("CANCEL", "CANCELLED"));
  const VelcalRun dry = Velcal({"import", "--dry-run", In("cancel.ics")});
  // An empty text after the last tab means the slot would become blank. The edited 11:00 slot is
  // missing from the list because nothing in it would change.
  EXPECT_EQ(dry.out, "2027-01-05\t09:00\tDENTIST\n2027-01-05\t10:00\t\n");
  const VelcalRun run = Velcal({"import", In("cancel.ics")});
  EXPECT_EQ(run.status, 1) << "the edited slot is reported";
  EXPECT_NE(run.err.find("2027-01-05 10:00 \"planning\": cancelled, taken out of its slot"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("left alone 2027-01-05 11:00 \"standup\": cancelled, but the slot does not hold"),
            std::string::npos) << run.err;
  EXPECT_EQ(SlotText(day, 9), "DENTIST");
  EXPECT_EQ(SlotText(day, 13), "");
  EXPECT_EQ(SlotText(day, 17), "STANDUP IN ROOM 5");
}

// What can be read goes in; what cannot is said with its line, and makes the
// exit status 1.
TEST_F(VelcalTest, AnEventThatCannotBeReadIsSkippedAndTheOthersImported) {
  // The two faults differ in weight: a CATEGORIES line that cannot be read costs only that line
  // and its event goes in, while an event without a readable DTSTART has no place to go and is
  // skipped.
  veltrano::testing::WriteFileBytes(
      In("in.ics"),
      Calendar(Event("a", "DTSTART:20270105T090000\r\nCATEGORIES:\r\nSUMMARY:fine\r\n") +
               Event("b", "DTSTART:2027XX05\r\nSUMMARY:broken \x1b[2J\r\n")));
  const VelcalRun run = Velcal({"import", In("in.ics")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("in.ics: line 8: \"CATEGORIES:\" cannot be read"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("in.ics: line 14: \"DTSTART:2027XX05\" cannot be read"), std::string::npos) << run.err;
  // The escape byte of the title is expected as the four visible characters \x1b.
  EXPECT_NE(run.err.find("in.ics: line 11: \"broken \\x1b[2J\": no DTSTART that can be read: skipped"),
            std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "no terminal control reaches stderr";
  EXPECT_EQ(SlotText(Day("01-05-2027"), 9), "FINE");
}

TEST_F(VelcalTest, AFileThatIsNoCalendarWritesNothing) {
  const std::string calendar = Calendar(Event("a", "DTSTART:20270105T090000\r\nSUMMARY:fine\r\n"));
  veltrano::testing::WriteFileBytes(In("cut.ics"), calendar.substr(0, calendar.find("END:VEVENT")));
  const VelcalRun cut = Velcal({"import", In("cut.ics")});
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("cut.ics: line 8: the text ends before its END:VCALENDAR (nothing imported)"),
            std::string::npos) << cut.err;
  veltrano::testing::WriteFileBytes(In("nul.ics"), calendar.substr(0, 40) + '\0' + calendar.substr(40));
  const VelcalRun nul = Velcal({"import", In("nul.ics")});
  EXPECT_EQ(nul.status, 2);
  EXPECT_NE(nul.err.find("nul.ics: line 3: holds a NUL byte"), std::string::npos) << nul.err;
  veltrano::testing::WriteFileBytes(In("text.txt"), "just some notes\n");
  const VelcalRun notCalendar = Velcal({"import", In("text.txt")});
  EXPECT_EQ(notCalendar.status, 2);
  EXPECT_NE(notCalendar.err.find("not an iCalendar file"), std::string::npos) << notCalendar.err;
  std::filesystem::create_directory(In("folder.ics"));
  const VelcalRun folder = Velcal({"import", In("folder.ics")});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "velcal: " + In("folder.ics") + ": " + std::string(std::strerror(EISDIR)) + "\n");
  // Checked once, after all four refusals, so a day file made by any of them fails the test.
  EXPECT_FALSE(std::filesystem::exists(DayFile()));
}

// Blanks at a slot's start, and every byte the code page has, survive an
// export read back by import into an empty book.
TEST_F(VelcalTest, EveryByteOfEverySlotComesBackThroughExportAndImport) {
  // The second text holds the characters that iCalendar escapes in a text value, and ends in a
  // real backslash and N, which would come back as a line break if the backslash were not escaped.
  // The last one is 3 blanks and 64 letters, exactly the 67 a slot takes, so losing or adding a
  // single character shows.
  const std::string texts[] = {"  INDENTED", " ,;\\ COMMA; SEMI\\N", "\x01\x03\xC9\xCD\xBB\xFE",
                               "   " + std::string(64, 'W')};
  SlotIndex slot = 1;
  for (const std::string& text : texts) Store(Day("01-05-2027"), slot++, text);
  ASSERT_EQ(Velcal({"export", "--ics", In("out.ics")}).status, 0);
  veltrano::testing::ScratchDirectory empty("velcal-empty");
  const VelcalRun imported = Velcal({"--data", empty.path().string(), "import", In("out.ics")});
  // Status 0 is part of the check: a text cut short or a character replaced by '?' would have
  // given 1.
  EXPECT_EQ(imported.status, 0) << imported.err;
  DataDirectory back(empty.path().string());
  DayRecord mine, theirs;
  ASSERT_NE(FindDayRecordInto(data_, Day("01-05-2027"), mine), 0);
  ASSERT_NE(FindDayRecordInto(back, Day("01-05-2027"), theirs), 0);
  // Every slot is compared, not just the four that were filled, so a text that slipped into a
  // neighbouring slot fails here too.
  for (SlotIndex k = 1; k <= kSlotCount; ++k) EXPECT_EQ(theirs.At(k).View(), mine.At(k).View()) << k;
}

}  // namespace
}  // namespace veltrano::velcal::testing
