// The reader on calendars as other programs write them (under
// TZ=Europe/Berlin): what cannot be read is left out with its line and the
// rest read, each fault checked against libical's own reading of the same
// text; only a text that is no calendar is refused; libical says nothing on
// stderr; texts come back as written; several copies of one event, an
// override with a rule, an unknown zone; the budget of occurrences.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ical/calendar_reader.h"
#include "ical/content_lines.h"
#include "tests/support/stream_text.h"

namespace veltrano::ical {
namespace {

// Both ends belong to the window: a daily event from January 5 has 27 occurrences in it, the 5th
// to the 31st.
const ExpansionWindow kJanuary2027{ParseDate("01-01-2027"), ParseDate("01-31-2027")};

std::string Calendar(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}
// Lines 4..7 of a Calendar: BEGIN, UID, DTSTART, SUMMARY; what is added starts on line 8.
std::string Event(const std::string& uid, const std::string& more = "",
                  const std::string& start = "DTSTART:20270105T090000") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + start + "\r\nSUMMARY:" + uid + "\r\n" + more +
         "END:VEVENT\r\n";
}

class CalendarReaderTest : public ::testing::Test {
 protected:
  // Times without a zone are read as local time, so the zone is fixed before each test. tzset
  // makes the C library take up the changed variable.
  void SetUp() override {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }

  // The reading, with what reached stderr meanwhile (libical writes there).
  CalendarReading Read(const std::string& text, ExpansionWindow window = kJanuary2027,
                       OccurrenceBudget budget = {}) {
    // Text still buffered belongs to the real stderr and must leave before descriptor 2 is
    // redirected, or it would be counted as output of the reading.
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    // The redirection works on the descriptor, not on a C++ stream, because libical is a C library
    // and writes past std::cerr. The duplicate kept here is the way back to the real stderr.
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    CalendarReading reading;
    try {
      reading = ReadCalendar(text, window, budget);
    } catch (...) {
      ::dup2(saved, 2);
      ::close(saved);
      // A refused text leaves through here: stderr is put back before the exception goes on, so
      // that later failure messages are visible. stderrText_ keeps the value of the reading
      // before.
      std::fclose(capture);
      throw;
    }
    // Flushed while descriptor 2 still leads to the temporary file; after the switch back,
    // buffered output would reach the real stderr and be missed.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    stderrText_ = veltrano::testing::DrainedText(capture);
    return reading;
  }

  // Gives the first note of that line. Without one it returns a text that says so, which fails the
  // comparison and names the line in the failure message.
  static std::string NoteAt(const CalendarReading& reading, int line) {
    for (const ReadNote& note : reading.notes) {
      if (note.line == line) return note.text;
    }
    return "(no note on line " + std::to_string(line) + ")";
  }

  // Replaced by each reading that succeeds, so a check on it speaks of the latest Read alone.
  std::string stderrText_;
};

// libical's own reading of `text`: how many VEVENTs, and whether it found a fault.
struct LibicalReading {
  int events = 0;
  bool fault = false;
};
// A text libical makes nothing of counts as no events and no fault. The tree returned by the
// parser belongs to the caller and is freed once both counts are taken.
LibicalReading LibicalReads(const std::string& text) {
  LibicalReading reading;
  icalcomponent* root = icalparser_parse_string(text.c_str());
  if (root == nullptr) return reading;
  // libical keeps parsing after a fault and records it as an error property inside the component;
  // this counts those properties through the whole tree.
  reading.fault = icalcomponent_count_errors(root) > 0;
  reading.events = icalcomponent_count_components(root, ICAL_VEVENT_COMPONENT);
  icalcomponent_free(root);
  return reading;
}

// Each faulty line stands alone in an otherwise good event, so exactly one note is expected. That
// libical finds a fault in the same text shows the note is not an invention of the reader.
TEST_F(CalendarReaderTest, APropertyThatCannotBeReadIsLeftOutWithItsLineAndTheEventKept) {
  const struct {
    const char* line;
    const char* said;
  } cases[] = {
      {"CATEGORIES:", "\"CATEGORIES:\" cannot be read (No value for CATEGORIES property): left out"},
      {"CLASS:", "\"CLASS:\" cannot be read"},
      {"SUBCALENDAR-ID:7", "\"SUBCALENDAR-ID:7\" cannot be read (Parse error in property name)"},
      {"REFRESH - INTERVAL;VALUE=DURATION:P1W", "cannot be read"},
      {"DTSTAMP:19970324T1200Z", "\"DTSTAMP:19970324T1200Z\" cannot be read"},
      {"BEGIN:VALARM\r\nTRIGGER:PT-2H\r\nACTION:DISPLAY\r\nEND:VALARM", "\"TRIGGER:PT-2H\" cannot be read"},
      {"LOCATION;BAD:somewhere", "a parameter cannot be read (Can't parse parameter name)"},
  };
  for (const auto& c : cases) {
    const std::string text = Calendar(Event("kept", std::string(c.line) + "\r\n"));
    const CalendarReading reading = Read(text);
    ASSERT_EQ(reading.events.size(), 1u) << c.line;
    EXPECT_EQ(reading.events[0].summary, "kept");
    EXPECT_EQ(reading.events[0].starts.size(), 1u) << c.line;
    const int line = std::string(c.line).starts_with("BEGIN") ? 9 : 8;
    EXPECT_NE(NoteAt(reading, line).find(c.said), std::string::npos) << NoteAt(reading, line);
    EXPECT_EQ(reading.notes.size(), 1u) << c.line;
    const LibicalReading libical = LibicalReads(text);
    EXPECT_TRUE(libical.fault) << "libical finds the same fault: " << c.line;
    EXPECT_EQ(libical.events, 1);
  }
  // A calendar's own property, and an empty text, which is no fault at all.
  const CalendarReading calendar = Read(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALDESC:\r\n" + Event("a", "DESCRIPTION:\r\n") + "END:VCALENDAR\r\n");
  ASSERT_EQ(calendar.events.size(), 1u);
  EXPECT_NE(NoteAt(calendar, 3).find("\"X-WR-CALDESC:\" cannot be read"), std::string::npos);
  EXPECT_EQ(calendar.notes.size(), 1u);
}

TEST_F(CalendarReaderTest, RepeatsThatCannotBeReadKeepTheFirstOccurrence) {
  for (const char* line : {"RRULE:FREQ=INVALID", "RRULE:", "RRULE:FREQ=DAILY;UNTL=", "EXDATE:", "RDATE:"}) {
    const std::string text = Calendar(Event("rule", std::string("RRULE:FREQ=DAILY;COUNT=5\r\n") + line + "\r\n"));
    const CalendarReading reading = Read(text);
    ASSERT_EQ(reading.events.size(), 1u) << line;
    EXPECT_TRUE(reading.events[0].recurring) << "still the series' own, never rewritten: " << line;
    ASSERT_EQ(reading.events[0].starts.size(), 1u) << line;
    EXPECT_EQ(reading.events[0].starts[0].day, ParseDate("01-05-2027"));
    EXPECT_NE(NoteAt(reading, 9).find("cannot be read"), std::string::npos) << line;
    EXPECT_NE(NoteAt(reading, 4).find("only its first occurrence is kept"), std::string::npos) << line;
    EXPECT_TRUE(LibicalReads(text).fault) << line;
  }
}

TEST_F(CalendarReaderTest, AnEventWithoutAStartOrInAReplyIsSkippedAndSaid) {
  const CalendarReading reading =
      Read(Calendar(Event("fine") + "BEGIN:VEVENT\r\nUID:nostart\r\nSUMMARY:no start\r\nEND:VEVENT\r\n" +
                    Event("bad start", "", "DTSTART:2027XX05")));
  ASSERT_EQ(reading.events.size(), 1u);
  EXPECT_EQ(reading.events[0].uid, "fine");
  EXPECT_EQ(NoteAt(reading, 9), "\"no start\": no DTSTART that can be read: skipped");
  EXPECT_EQ(NoteAt(reading, 13), "\"bad start\": no DTSTART that can be read: skipped");

  const CalendarReading reply = Read(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nMETHOD:REPLY\r\n" + Event("answer") + "END:VCALENDAR\r\n");
  EXPECT_TRUE(reply.events.empty());
  EXPECT_NE(NoteAt(reply, 1).find("METHOD:REPLY"), std::string::npos);
  const CalendarReading cancel = Read(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nmethod:cancel\r\n" + Event("invite", "status:cancelled\r\n") +
      "END:VCALENDAR\r\n");
  ASSERT_EQ(cancel.events.size(), 1u);
  // Two separate marks: withdrawn comes from the calendar's METHOD, cancelled from the event's own
  // STATUS.
  EXPECT_TRUE(cancel.events[0].withdrawn) << "names are read whatever their case";
  EXPECT_TRUE(cancel.events[0].cancelled);
}

// Events are read as the walk hands them on; what comes after them in their
// calendar (its own VTIMEZONE, its METHOD) still counts for them.
TEST_F(CalendarReaderTest, AZoneAndAMethodAfterTheEventsStillCount) {
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Office\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const CalendarReading reading = Read(Calendar(Event("late zone", "", "DTSTART;TZID=Office:20270105T140000") +
                                                zone + "METHOD:CANCEL\r\n"));
  ASSERT_EQ(reading.events.size(), 1u);
  // 14:00 at +0500 is 09:00 UTC, and Berlin is an hour ahead of UTC in January. Starts count
  // minutes from local midnight, so 10:00 is 600.
  EXPECT_EQ(reading.events[0].starts[0].minute, 10 * 60) << "14:00 at +0500 is 10:00 in Berlin";
  EXPECT_TRUE(reading.events[0].withdrawn);
  EXPECT_TRUE(reading.events[0].notes.empty()) << reading.events[0].notes.front();
}

TEST_F(CalendarReaderTest, OnlyATextThatIsNoCalendarIsRefused) {
  const std::string good = Calendar(Event("a"));
  std::string nested = "BEGIN:VCALENDAR\r\n";
  for (int i = 0; i < 50'000; ++i) nested += "BEGIN:VEVENT\r\n";
  // The line is where the reader noticed the fault: 8 is the last line left once END:VCALENDAR is
  // cut away, 5 is the UID line with the NUL in front of it, and 0 stands for a text without
  // lines.
  const struct {
    const char* name;
    std::string text;
    int line;
    const char* said;
  } cases[] = {
      {"no calendar", "BEGIN:VEVENT\r\nEND:VEVENT\r\n", 1, "no BEGIN:VCALENDAR"},
      {"empty", "", 0, "no BEGIN:VCALENDAR"},
      {"cut off", good.substr(0, good.find("END:VCALENDAR")), 8, "ends before its END:VCALENDAR"},
      {"NUL", good.substr(0, good.find("UID")) + std::string(1, '\0') + good.substr(good.find("UID")), 5,
       "NUL byte"},
      {"nested 50,000 deep", nested, 17, "nested more than 16 deep"},
  };
  for (const auto& c : cases) {
    try {
      Read(c.text);
      ADD_FAILURE() << c.name << " was read";
    } catch (const CalendarParseError& error) {
      EXPECT_EQ(error.line(), c.line) << c.name;
      EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << c.name << ": " << error.what();
    }
  }
  const CalendarReading marked = Read("\xEF\xBB\xBF" + good);
  ASSERT_EQ(marked.events.size(), 1u) << "a byte-order mark is passed over, as libical does";
  EXPECT_EQ(LibicalReads("\xEF\xBB\xBF" + good).events, 1);
}

// Faults of structure: libical reads past them silently (or with a line of
// its own on stderr); here each is a note, and stderr stays quiet.
TEST_F(CalendarReaderTest, FaultsOfStructureAreNotesWithTheLinesLeftOut) {
  const std::string missingBegin =
      Calendar(Event("first") + "UID:second\r\nDTSTART:20270106T090000\r\nSUMMARY:second\r\nEND:VEVENT\r\n" +
               Event("third"));
  const CalendarReading reading = Read(missingBegin);
  ASSERT_EQ(reading.events.size(), 2u);
  EXPECT_EQ(reading.events[1].uid, "third");
  EXPECT_EQ(NoteAt(reading, 12), "END:VEVENT without its BEGIN:VEVENT: it and lines 9-11 before it left out");
  EXPECT_EQ(stderrText_, "");

  const CalendarReading inner = Read(Calendar(
      Event("outer", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:inner\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")));
  ASSERT_EQ(inner.events.size(), 1u);
  EXPECT_EQ(inner.events[0].uid, "outer");
  EXPECT_EQ(NoteAt(inner, 8), "BEGIN:VCALENDAR inside the VEVENT of line 4: left out with all it holds");

  const CalendarReading open = Read(Calendar(Event("closed") + "BEGIN:VEVENT\r\nUID:open\r\n"));
  ASSERT_EQ(open.events.size(), 1u);
  EXPECT_EQ(NoteAt(open, 9), "BEGIN:VEVENT has no END:VEVENT before the END:VCALENDAR of line 11: left out");

  // The escape byte in the component name must appear in the note as the four characters \x1b,
  // because a raw one would act on the terminal that prints the note.
  const CalendarReading odd = Read(Calendar(Event("a") + "BEGIN:V\x1b[2J\r\n"));
  EXPECT_EQ(NoteAt(odd, 9), "BEGIN:\"V\\x1b[2J\" has no END:\"V\\x1b[2J\" before the END:VCALENDAR of line 10: left out")
      << "a name from the text is quoted like any input";

  std::string huge;
  // The loop runs one time more than the limit, so the added lines alone pass it, whatever the
  // event's own lines count for.
  for (std::size_t i = 0; i <= kMostComponentLines; ++i) huge += "X-A:1\r\n";
  const CalendarReading big = Read(Calendar(Event("huge", huge) + Event("next")));
  ASSERT_EQ(big.events.size(), 1u) << "what is held stays bounded by a component";
  EXPECT_EQ(big.events[0].uid, "next");
  EXPECT_EQ(NoteAt(big, 4), "the VEVENT here passes 100000 lines: left out");

  const CalendarReading outside = Read(Calendar(Event("a")) + "trailing junk\r\nmore\r\n");
  EXPECT_EQ(NoteAt(outside, 10), "lines 10-11 outside BEGIN:VCALENDAR .. END:VCALENDAR: left out");
  EXPECT_EQ(stderrText_, "");
}

// SUMMARY comes from the line as written: blanks at its start and all the
// escapes of the writer come back as they were.
TEST_F(CalendarReaderTest, TextsComeBackAsTheyWereWritten) {
  // The samples cover leading blanks, the characters iCalendar escapes, a line long enough to be
  // folded, and a backslash followed by the letter n, which must not come back as a line break.
  for (const std::string& text : {std::string("  indented"), std::string(" a,b;c\\d\nnext "),
                                 "   \xe2\x99\xa5 " + std::string(200, 'x'), std::string("\\n is no newline")}) {
    // Built by hand because Event() writes its summary unescaped and unfolded.
    std::string event = "BEGIN:VEVENT\r\nUID:u\r\nDTSTART:20270105T090000\r\n";
    AppendContentLine(event, "SUMMARY", EscapeText(text));
    const CalendarReading reading = Read(Calendar(event + "END:VEVENT\r\n"));
    ASSERT_EQ(reading.events.size(), 1u);
    EXPECT_EQ(reading.events[0].summary, text);
  }
}

TEST_F(CalendarReaderTest, OfSeveralCopiesOfOneEventTheNewestIsRead) {
  // The cases follow the order of precedence. A higher SEQUENCE wins although only the older copy
  // has a LAST-MODIFIED; with equal SEQUENCE the later LAST-MODIFIED decides; with neither given,
  // DTSTAMP does.
  const struct {
    const char* name;
    std::string older, newer;
  } cases[] = {
      {"SEQUENCE", "SEQUENCE:2\r\nLAST-MODIFIED:20270103T000000Z\r\n", "SEQUENCE:3\r\n"},
      {"LAST-MODIFIED", "SEQUENCE:1\r\nLAST-MODIFIED:20270102T000000Z\r\n",
       "SEQUENCE:1\r\nLAST-MODIFIED:20270103T000000Z\r\n"},
      {"DTSTAMP", "DTSTAMP:20270102T000000Z\r\n", "DTSTAMP:20270103T000000Z\r\n"},
  };
  for (const auto& c : cases) {
    // Both orders are tried, because a reader that simply kept the last copy would pass with the
    // newer one second.
    for (const bool newerFirst : {false, true}) {
      const std::string older = "BEGIN:VEVENT\r\nUID:one\r\nDTSTART:20270105T090000\r\nSUMMARY:old\r\n" +
                                c.older + "END:VEVENT\r\n";
      const std::string newer = "BEGIN:VEVENT\r\nUID:one\r\nDTSTART:20270106T100000\r\nSUMMARY:new\r\n" +
                                c.newer + "END:VEVENT\r\n";
      const CalendarReading reading = Read(Calendar(newerFirst ? newer + older : older + newer));
      ASSERT_EQ(reading.events.size(), 1u) << c.name;
      EXPECT_EQ(reading.events[0].summary, "new") << c.name << (newerFirst ? ", newer first" : "");
      ASSERT_EQ(reading.notes.size(), 1u);
      EXPECT_NE(reading.notes[0].text.find("\"old\": an older copy of the event of line"), std::string::npos);
    }
  }
  const CalendarReading same = Read(Calendar(Event("twin") + Event("twin", "", "DTSTART:20270107T090000")));
  ASSERT_EQ(same.events.size(), 1u);
  EXPECT_EQ(same.events[0].starts[0].day, ParseDate("01-07-2027")) << "a tie: the later one in the file";
}

// Events worked out as they are read, those waiting for the file's end and
// those skipped (an older copy, over the budget) mixed: the rest come out in
// the file's order, each whole.
TEST_F(CalendarReaderTest, EventsComeInTheFilesOrderWhateverWasSkippedBetween) {
  // The first number of the budget holds for one event, the second for the whole file. The hourly
  // rule has over 600 occurrences in the window and passes 150, while the daily one stays below
  // it.
  const CalendarReading reading =
      Read(Calendar(Event("first") + Event("twin") + Event("daily", "RRULE:FREQ=DAILY;COUNT=2\r\n") +
                    Event("hourly", "RRULE:FREQ=HOURLY\r\n") + Event("twin", "", "DTSTART:20270107T090000") +
                    Event("last", "", "DTSTART:20270108T100000")),
           kJanuary2027, {150, 1'000'000});
  std::vector<std::string> uids;
  // UID and summary are joined so that an event put together from parts of two would show up, not
  // just a wrong order.
  for (const CalendarEvent& event : reading.events) uids.push_back(event.uid + "/" + event.summary);
  EXPECT_EQ(uids, (std::vector<std::string>{"first/first", "daily/daily", "twin/twin", "last/last"}));
  ASSERT_EQ(reading.events.size(), 4u);
  EXPECT_EQ(reading.events[1].starts.size(), 2u);
  EXPECT_EQ(reading.events[2].starts[0].day, ParseDate("01-07-2027"));
  EXPECT_EQ(reading.events[3].starts[0].minute, 10 * 60);
  EXPECT_EQ(reading.notes.size(), 2u) << "the older copy and the event over its budget";
}

TEST_F(CalendarReaderTest, ARuleInAnOverrideIsNotFollowed) {
  // The series falls on January 5, 12 and 19, and the override takes the 12th out of it and moves
  // it to 11:00. Its own daily rule would add up to 167 occurrences; one is expected.
  const CalendarReading reading = Read(Calendar(
      Event("series", "RRULE:FREQ=WEEKLY;COUNT=3\r\n") +
      Event("series", "RECURRENCE-ID:20270112T090000\r\nRRULE:FREQ=DAILY;COUNT=167\r\n",
            "DTSTART:20270112T110000")));
  ASSERT_EQ(reading.events.size(), 2u);
  EXPECT_EQ(reading.events[0].starts.size(), 2u) << "the series without its moved occurrence";
  ASSERT_EQ(reading.events[1].starts.size(), 1u);
  EXPECT_EQ(reading.events[1].starts[0].minute, 11 * 60);
}

// A zone nobody knows is taken as local; an exclusion given in UTC still
// meets the occurrence at the same moment (09:00 in Berlin is 08:00 UTC).
TEST_F(CalendarReaderTest, AnUnknownZoneIsLocalAndAUtcExclusionStillMeetsIt) {
  const CalendarReading reading = Read(Calendar(
      Event("weekly", "RRULE:FREQ=WEEKLY;COUNT=3\r\nEXDATE:20270112T080000Z\r\n",
            "DTSTART;TZID=Nowhere/Town:20270105T090000")));
  ASSERT_EQ(reading.events.size(), 1u);
  const CalendarEvent& event = reading.events[0];
  // Three weekly dates less the excluded 12th leave the 5th and the 19th. The exclusion can only
  // match if both times are compared as moments and not as written.
  ASSERT_EQ(event.starts.size(), 2u);
  EXPECT_EQ(event.starts[0].day, ParseDate("01-05-2027"));
  EXPECT_EQ(event.starts[1].day, ParseDate("01-19-2027"));
  EXPECT_EQ(event.starts[1].minute, 9 * 60);
  ASSERT_EQ(event.notes.size(), 1u) << "said once, not per time";
  EXPECT_EQ(event.notes[0], "unknown time zone \"Nowhere/Town\": taken as local time");
}

TEST_F(CalendarReaderTest, RepeatsAreFollowedOnlyOverTheWindowAndWithinABudget) {
  // Every quarter hour since 2000: only the window's day is stepped through.
  const ExpansionWindow oneDay{ParseDate("01-05-2027"), ParseDate("01-05-2027")};
  // Stepping from the year 2000 would take about 947,000 quarter hours before reaching the window.
  // The day itself has 24 times 4, or 96.
  const CalendarReading quarter = Read(
      Calendar(Event("quarter", "RRULE:FREQ=MINUTELY;INTERVAL=15\r\n", "DTSTART:20000101T000000")), oneDay);
  ASSERT_EQ(quarter.events.size(), 1u);
  EXPECT_EQ(quarter.events[0].starts.size(), 96u);
  EXPECT_TRUE(quarter.notes.empty());

  std::string rules;
  for (int i = 0; i < 1000; ++i) rules += "RRULE:FREQ=SECONDLY\r\n";
  const CalendarReading many = Read(Calendar(Event("tick", rules) + Event("after")));
  ASSERT_EQ(many.events.size(), 1u) << "the event over its budget is skipped, never cut";
  EXPECT_EQ(many.events[0].uid, "after");
  EXPECT_NE(NoteAt(many, 4).find("\"tick\": repeats more often than velcal follows"), std::string::npos);

  // Rules whose limits libical would search for years are never handed to it.
  std::string searching;
  // February has no 30th, so a search for the next match would not end by finding one. The event
  // keeps its first occurrence and gets a note.
  for (int i = 0; i < 1000; ++i) searching += "RRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30\r\n";
  const CalendarReading minutes = Read(Calendar(Event("search", searching)));
  ASSERT_EQ(minutes.events.size(), 1u);
  EXPECT_EQ(minutes.events[0].starts.size(), 1u);
  EXPECT_NE(NoteAt(minutes, 4).find("repeats within the day on chosen days or hours"), std::string::npos);
  // The same impossible date in a daily rule is followed normally: there is no note, and DTSTART
  // still counts as an occurrence.
  const CalendarReading never = Read(Calendar(Event("never", "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\n")));
  ASSERT_EQ(never.events.size(), 1u);
  EXPECT_EQ(never.events[0].starts.size(), 1u) << "only DTSTART: no day passes the rule";
  EXPECT_TRUE(never.notes.empty());
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\n"
      "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nRRULE:FREQ=SECONDLY\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  const CalendarReading zoned =
      Read(Calendar(zone + Event("zoned", "", "DTSTART;TZID=Europe/Berlin:20270105T090000")));
  ASSERT_EQ(zoned.events.size(), 1u);
  EXPECT_EQ(zoned.events[0].starts[0].minute, 9 * 60) << "the zone database's Europe/Berlin";
  EXPECT_NE(NoteAt(zoned, 4).find("a VTIMEZONE whose changes are no yearly rules"), std::string::npos);

  // A list of dates longer than any real one is never handed to libical.
  std::string dates = "EXDATE:20270106T090000";
  // Each further date adds 16 bytes with its comma, so 300,000 of them make 4.8 million bytes,
  // past the 4 MB the reader will hold for one event.
  for (int i = 0; i < 300'000; ++i) dates += ",20270107T090000";
  const CalendarReading listed = Read(Calendar(Event("listed", "RRULE:FREQ=DAILY\r\n" + dates + "\r\n") +
                                               Event("after")));
  ASSERT_EQ(listed.events.size(), 1u);
  EXPECT_EQ(listed.events[0].uid, "after");
  EXPECT_EQ(NoteAt(listed, 4), "the VEVENT here holds more than 4 MB of properties velcal reads: left out");

  // Past the file's budget, each further repeating event is skipped and said.
  std::string daily;
  for (int i = 0; i < 10; ++i) daily += Event("daily" + std::to_string(i), "RRULE:FREQ=DAILY\r\n");
  // Seven daily events cost 7 times 127, or 889; an eighth would make 1016. So daily0 to daily6
  // are kept, daily7 to daily9 give the three notes, and the single event, which repeats nothing,
  // is still read after them.
  const CalendarReading file = Read(Calendar(daily + Event("single")), kJanuary2027, {500, 1000});
  ASSERT_EQ(file.events.size(), 8u) << "a rule and its 27 days cost 127: the eighth passes 1000";
  EXPECT_EQ(file.events[7].uid, "single");
  ASSERT_EQ(file.notes.size(), 3u);
  EXPECT_EQ(file.notes[0].text,
            "\"daily7\": skipped: the file's repeating events reach the 1000 occurrences velcal looks at in one file");
}

}  // namespace
}  // namespace veltrano::ical
