// A phone's event rewritten here: the new text, change marks as calendar
// programs read them (LAST-MODIFIED now, SEQUENCE up only when the start
// moves), and every other property as the phone wrote it. Moves are checked
// twice: in the written text, and through the reader, which must find the
// start at the slot it was moved to.
#include "ical/event_rewrite.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "ical/calendar_reader.h"
#include "ical/local_slot.h"

namespace veltrano::ical {
namespace {

// Passed as the time of the change in each rewrite below. It differs from the 20270103T040000Z
// marks in PhoneEvent, so a mark left over from the input can be told from a new one.
constexpr const char* kStamp = "20270105T123000Z";

// January falls under the STANDARD part, at +0100: 10:05 in Berlin is 09:05 UTC. The zone case of
// the move test rests on that hour.
const char* const kBerlin =
    "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\n"
    "BEGIN:STANDARD\nDTSTART:19701025T030000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\n"
    "TZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nTZNAME:CET\nEND:STANDARD\n"
    "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
    "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nTZNAME:CEST\nEND:DAYLIGHT\nEND:VTIMEZONE\n";

// The phone's event with `times` (its DTSTART and DTEND lines) and what a
// phone keeps beside them.
std::string PhoneEvent(const std::string& times, const std::string& zones = "") {
  // `times` and `zones` are pasted in as they are, so each line in them must bring its own
  // newline. Lines end in a bare LF here, while Holds looks for CR LF: a hit shows the line in the
  // rewrite's own output form.
  return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Phone//Calendar//EN\n" + zones +
         "BEGIN:VEVENT\nUID:evt@phone\nDTSTAMP:20270103T040000Z\nLAST-MODIFIED:20270103T040000Z\n"
         "SEQUENCE:1\n" + times + "SUMMARY:Dentist\nLOCATION:Room 4\nDESCRIPTION:Bring the card\n"
         "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Soon\nTRIGGER:-PT10M\nEND:VALARM\n"
         "END:VEVENT\nEND:VCALENDAR\n";
}

// The CR LF pins the end of the line, so "SEQUENCE:1" is not found in "SEQUENCE:10". The start is
// not pinned.
bool Holds(const std::string& text, const std::string& line) {
  return text.find(line + "\r\n") != std::string::npos;
}

class EventRewriteTest : public ::testing::Test {
 protected:
  // Slots are places in local time, so the zone is fixed to UTC to give the same slots on every
  // machine. The old value is copied before setenv, which may invalidate the pointer getenv
  // returned.
  void SetUp() override {
    const char* tz = ::getenv("TZ");
    if (tz != nullptr) oldTz_ = tz;
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // An unset TZ is not the same as an empty one, so hadTz_ decides between restoring and removing
  // it. tzset makes the C library take up the change.
  void TearDown() override {
    if (hadTz_) ::setenv("TZ", oldTz_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string oldTz_;
  bool hadTz_ = false;
};

const DayNumber kMonday = ParseDate("01-08-2024");

TEST_F(EventRewriteTest, ANewTextKeepsEveryOtherPropertyAndMarksTheChange) {
  const std::string phone = PhoneEvent("DTSTART;TZID=Europe/Berlin:20240108T100500\n"
                                       "DTEND;TZID=Europe/Berlin:20240108T103500\n", kBerlin);
  // With nullopt as the place nothing moves: the start stays at 10:05, off the slot's edge, and
  // SEQUENCE stays at 1.
  const auto out = RewrittenEvent(phone, "evt@phone", {"DENTIST DR. KIM", kStamp, std::nullopt});
  ASSERT_TRUE(out);
  for (const char* line : {"SUMMARY:DENTIST DR. KIM", "DTSTAMP:20270105T123000Z", "LAST-MODIFIED:20270105T123000Z",
                           "SEQUENCE:1", "DTSTART;TZID=Europe/Berlin:20240108T100500",
                           "DTEND;TZID=Europe/Berlin:20240108T103500", "LOCATION:Room 4",
                           "DESCRIPTION:Bring the card", "TRIGGER:-PT10M", "TZID:Europe/Berlin"})
    EXPECT_TRUE(Holds(*out, line)) << line << " in:\n" << *out;
  // DTSTAMP and LAST-MODIFIED carry the same old value in the phone's text, so one search covers
  // both.
  EXPECT_EQ(out->find("20270103T040000Z"), std::string::npos) << "no stale mark stays:\n" << *out;
}

TEST_F(EventRewriteTest, AnEventWithoutMarksGetsLastModifiedAndNoSequence) {
  const std::string bare = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//x//y//EN\nBEGIN:VEVENT\nUID:a@b\n"
                           "DTSTAMP:20240101T000000Z\nDTSTART:20240108T090000\nSUMMARY:A\nEND:VEVENT\nEND:VCALENDAR\n";
  const auto out = RewrittenEvent(bare, "a@b", {"B", kStamp, std::nullopt});
  ASSERT_TRUE(out);
  EXPECT_TRUE(Holds(*out, "LAST-MODIFIED:20270105T123000Z")) << *out;
  EXPECT_EQ(out->find("SEQUENCE"), std::string::npos) << *out;
}

// `to` is a place in local time, here UTC, while `lines` are in the event's own zone or form.
struct MoveCase {
  const char* name;
  std::string calendar;
  SlotPlace to;
  std::vector<std::string> lines;  // the times as written after the move
};

TEST_F(EventRewriteTest, AMovedStartRaisesTheSequenceAndKeepsLengthAndZone) {
  // Slot 9 is 09:00 and slot 13 is 10:00, a quarter of an hour each. The floating event goes from
  // 10:05 to 10:00 and its end from 10:35 to 10:30, so it still lasts 30 minutes. Slot 13 for the
  // Berlin event is 10:00 UTC, written as 11:00. An all-day event sent to slot 1 keeps its dates
  // and its two days; sent to slot 9 it becomes timed, and a DURATION of 15 minutes replaces its
  // DTEND.
  const std::vector<MoveCase> cases = {
      {"floating", PhoneEvent("DTSTART:20240108T100500\nDTEND:20240108T103500\n"), {kMonday, SlotIndex{13}},
       {"DTSTART:20240108T100000", "DTEND:20240108T103000"}},
      {"in UTC, to the next day", PhoneEvent("DTSTART:20240108T100500Z\nDURATION:PT45M\n"),
       {static_cast<DayNumber>(kMonday + 1), SlotIndex{9}}, {"DTSTART:20240109T090000Z", "DURATION:PT45M"}},
      {"in a zone of its own",
       PhoneEvent("DTSTART;TZID=Europe/Berlin:20240108T100500\nDTEND;TZID=Europe/Berlin:20240108T103500\n",
                  kBerlin),
       {static_cast<DayNumber>(kMonday + 1), SlotIndex{13}},
       {"DTSTART;TZID=Europe/Berlin:20240109T110000", "DTEND;TZID=Europe/Berlin:20240109T113000"}},
      {"all day, to another day's first slot",
       PhoneEvent("DTSTART;VALUE=DATE:20240108\nDTEND;VALUE=DATE:20240110\n"),
       {static_cast<DayNumber>(kMonday + 3), SlotIndex{1}},
       {"DTSTART;VALUE=DATE:20240111", "DTEND;VALUE=DATE:20240113"}},
      {"all day, to a timed slot", PhoneEvent("DTSTART;VALUE=DATE:20240108\nDTEND;VALUE=DATE:20240109\n"),
       {kMonday, SlotIndex{9}}, {"DTSTART:20240108T090000", "DURATION:PT15M"}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = RewrittenEvent(c.calendar, "evt@phone", {"MOVED", kStamp, c.to});
    ASSERT_TRUE(out);
    for (const std::string& line : c.lines) EXPECT_TRUE(Holds(*out, line)) << line << " in:\n" << *out;
    // Each case starts from SEQUENCE:1, so one move gives exactly 2, even for the floating event,
    // which only goes from 10:05 to 10:00 on the same day.
    EXPECT_TRUE(Holds(*out, "SEQUENCE:2")) << *out;
    EXPECT_TRUE(Holds(*out, "LAST-MODIFIED:20270105T123000Z")) << *out;
    EXPECT_TRUE(Holds(*out, "TRIGGER:-PT10M")) << *out;
    const auto events = ReadCalendar(*out, {kMonday, kMonday}).events;
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(events[0].starts.size(), 1u);
    EXPECT_EQ(events[0].starts[0].day, c.to.day);
    // Reading back catches a wrong zone conversion that the text alone could hide: 11:00 in Berlin
    // must come out as slot 13 again.
    EXPECT_EQ(SlotOfStart(events[0].starts[0]), c.to.slot);
  }
}

TEST_F(EventRewriteTest, NoSuchEventOrNoCalendarGivesNothing) {
  const std::string phone = PhoneEvent("DTSTART:20240108T100500\n");
  EXPECT_FALSE(RewrittenEvent(phone, "other@phone", {"X", kStamp, std::nullopt}));
  EXPECT_FALSE(RewrittenEvent("not a calendar", "evt@phone", {"X", kStamp, std::nullopt}));
  // The UID matches here, but without a DTSTART there is no start to move, so the result is empty.
  const std::string noStart = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//x//y//EN\nBEGIN:VEVENT\nUID:evt@phone\n"
                              "SUMMARY:A\nEND:VEVENT\nEND:VCALENDAR\n";
  EXPECT_FALSE(RewrittenEvent(noStart, "evt@phone", {"X", kStamp, SlotPlace{kMonday, SlotIndex{1}}}));
}

}  // namespace
}  // namespace veltrano::ical
