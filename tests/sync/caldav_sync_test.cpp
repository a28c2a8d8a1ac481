// velcal sync end to end with the real parts: a Radicale server started here,
// vdirsyncer pairing the vdir with its calendar, the velcal binary, and plain
// HTTP on the server standing in for a phone. A round is the loop the README
// gives: velcal sync && vdirsyncer sync && velcal sync. Every scenario is
// checked on both sides: vl.dat's slots and the server's objects.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include <libical/ical.h>

#include "ical/calendar_reader.h"
#include "ical/slot_event.h"
#include "tests/e2e/veltrano_session.h"
#include "tests/sync/caldav_fixture.h"
#include "tests/sync/sync_world.h"

namespace veltrano::sync_test {
namespace {

// Month first: 8 January 2024, the "20240108" of the phone events below.
const DayNumber kMonday = Day("01-08-2024");
// Slots are quarter hours counted from 1 at 07:00: slot 9 is 8 quarters on, 09:00, and slot 13 is
// 12 quarters on, 10:00.
const SlotIndex k0900 = 9, k1000 = 13;

DayNumber LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return DayOfCivilDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// "YYYYMMDDT" and `clock`: a floating local start on `day`.
std::string StartText(DayNumber day, const char* clock) {
  // Nothing is converted between time zones here: `clock` is six digits (HHMMSS) copied as they
  // are, so "070000" on 8 January 2024 gives "20240108T070000".
  const CalendarDate date = CalendarDateOf(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%s", date.year, date.month, date.day, clock);
  return text;
}

// The value of the first `kind` property of `object`'s event, as written.
std::string PropertyOf(const std::string& object, icalproperty_kind kind) {
  icalcomponent* root = icalparser_parse_string(object.c_str());
  if (root == nullptr) return "";
  icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
  icalproperty* property = event ? icalcomponent_get_first_property(event, kind) : nullptr;
  const char* value = property ? icalproperty_get_value_as_string(property) : nullptr;
  std::string text = value ? value : "";
  icalcomponent_free(root);
  return text;
}

// Reads and writes both sides of the sync: the slot helpers work on the data directory's files,
// the Phone and Server helpers go over HTTP. Neither kind runs a sync itself, so a change shows on
// the other side only after a Round.
class CaldavSyncTest : public CaldavFixture {
 protected:
  void PutSlot(DayNumber day, SlotIndex slot, const std::string& text) const {
    PutSlotIn(DataDirectory(), day, slot, text);
  }
  std::string SlotText(DayNumber day, SlotIndex slot) const {
    return SlotTextIn(DataDirectory(), day, slot);
  }

  ChildOptions VelcalSync() const {
    ChildOptions options;
    options.arguments = {VELCAL_BINARY, "--data", DataDirectory().string(), "sync", "--vdir", Vdir().string()};
    // These override what the child would inherit, so times and output don't depend on the
    // machine's zone or language.
    options.environment = {{"TZ", "UTC"}, {"LANG", "C.UTF-8"}};
    return options;
  }

  // velcal sync, which must succeed; its output.
  std::string Velcal() {
    const RunResult result = RunProgram(VelcalSync());
    // EXPECT, not ASSERT: gtest's fatal checks need a function returning void. After a failed run
    // the scenario goes on and the test still fails.
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
  }

  // One round of the loop; what velcal said in it.
  std::string Round() {
    // The order matters: the first velcal run puts the book's changes into the vdir, vdirsyncer
    // exchanges them with the server's, and the second velcal run takes what came down into the
    // book. A failed ASSERT in VdirsyncerSync leaves only that helper, so the second run still
    // happens.
    std::string said = Velcal();
    VdirsyncerSync();
    return said + Velcal();
  }

  // The server's events by object name.
  std::map<std::string, FileEvent> ServerEvents() {
    std::map<std::string, FileEvent> events;
    for (const auto& [name, content] : Server().Objects()) {
      // An object that can't be read as an event fails the test but is left out of the map, so the
      // counts below cover readable events only.
      const auto event = EventIn(content);
      EXPECT_TRUE(event) << name << ":\n" << content;
      if (event) events[name] = *event;
    }
    return events;
  }
  // The server's objects at `day` and `slot`.
  std::vector<FileEvent> ServerEventsAt(DayNumber day, SlotIndex slot) {
    // A list rather than one event, so that a doubled appointment shows up instead of being
    // hidden.
    std::vector<FileEvent> at;
    for (const auto& [name, event] : ServerEvents())
      if (event.day == day && event.slot == slot) at.push_back(event);
    return at;
  }
  std::string ServerTextAt(DayNumber day, SlotIndex slot) {
    // "" means no event in the slot, the same as a blank slot reads in the book, so both sides
    // compare alike.
    const auto at = ServerEventsAt(day, slot);
    EXPECT_LE(at.size(), 1u) << "events at one slot on the server";
    return at.empty() ? "" : at[0].summary;
  }
  // Object names can't be worked out from uids: "made-on-phone.ics" holds the uid "made@phone".
  // Hence the search; "" when no object has the uid.
  std::string ServerNameOf(const std::string& uid) {
    for (const auto& [name, event] : ServerEvents())
      if (event.uid == uid) return name;
    return "";
  }
  // The phone makes or replaces an object.
  void PhonePuts(const std::string& name, const std::string& content) {
    // 201 is a new object, 204 a replaced one. The ASSERT ends only this helper, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop the test too.
    const int status = Server().Put(name, content);
    ASSERT_TRUE(status == 201 || status == 204) << "PUT " << name << " gave " << status;
  }
  // Keeps the event's uid and object name, so the server sees a new version of the same event and
  // not a second one. The object is written whole, so `start` must be given even when only the
  // text changes.
  void PhoneEdits(DayNumber day, SlotIndex slot, const std::string& start, const std::string& summary) {
    const auto at = ServerEventsAt(day, slot);
    ASSERT_EQ(at.size(), 1u);
    PhonePuts(ServerNameOf(at[0].uid), PhoneEvent(at[0].uid, start, summary));
  }
  std::map<std::string, std::string> ServerEtags() {
    std::map<std::string, std::string> etags;
    // An object's etag changes when its content does, so equal maps before and after a round mean
    // the server's objects were left alone.
    for (const std::string& name : Server().ObjectNames()) etags[name] = Server().Get(name).headers["etag"];
    return etags;
  }

 private:
};

TEST_F(CaldavSyncTest, FiveAppointmentsReachTheServerAndASecondRoundChangesNothing) {
  // The texts hold what iCalendar must escape: comma, semicolon and backslash. Unescaped, the "\N"
  // in "\NOTES" would read as a line break. Byte 3 is the heart of the PC character set, expected
  // on the server as U+2665.
  const std::vector<std::pair<SlotIndex, std::string>> appointments = {
      {1, "BREAKFAST"}, {k0900, "DENTIST, DR. LEE"}, {k1000, "C:\\NOTES\\NEW.TXT"}, {21, "LUNCH; BOB"}, {65, "LATE \x03"}};
  for (const auto& [slot, text] : appointments) PutSlot(kMonday, slot, text);
  Round();
  EXPECT_EQ(ServerEvents().size(), 5u);
  EXPECT_EQ(ServerTextAt(kMonday, k0900), "DENTIST, DR. LEE");
  EXPECT_EQ(ServerTextAt(kMonday, k1000), "C:\\NOTES\\NEW.TXT");
  EXPECT_EQ(ServerTextAt(kMonday, 65), "LATE \u2665");

  const auto etags = ServerEtags();
  const std::string book = testing::ReadFileBytes(DataDirectory() / "vl.dat");
  // With nothing to do, both velcal runs must be silent; the etags and the bytes of vl.dat then
  // show that nothing was rewritten with the same meaning either.
  EXPECT_EQ(Round(), "");
  EXPECT_EQ(ServerEtags(), etags);
  EXPECT_EQ(testing::ReadFileBytes(DataDirectory() / "vl.dat"), book);
}

TEST_F(CaldavSyncTest, AServerEditReachesTheBookAndTheNextBookEditReachesTheServer) {
  PutSlot(kMonday, k0900, "DENTIST");
  Round();
  const FileEvent ours = ServerEventsAt(kMonday, k0900).at(0);
  const std::string name = ServerNameOf(ours.uid);
  ASSERT_NO_FATAL_FAILURE(PhonePuts(name, PhoneEvent(ours.uid, "20240108T090000", "Dentist Dr. Kim")));
  Round();
  // The book holds the phone's text in capitals.
  EXPECT_EQ(SlotText(kMonday, k0900), "DENTIST DR. KIM");

  PutSlot(kMonday, k0900, "DENTIST CANCELLED");
  Round();
  EXPECT_EQ(ServerTextAt(kMonday, k0900), "DENTIST CANCELLED");
  EXPECT_EQ(SlotText(kMonday, k0900), "DENTIST CANCELLED");
  // Still one event: the book's edit replaced the phone's version instead of adding an object
  // beside it.
  EXPECT_EQ(ServerEvents().size(), 1u);
}

TEST_F(CaldavSyncTest, DeletionsOnEitherSideReachTheOther) {
  PutSlot(kMonday, k0900, "DELETED ON THE PHONE");
  PutSlot(kMonday, k1000, "BLANKED IN THE BOOK");
  Round();
  ASSERT_EQ(ServerEvents().size(), 2u);
  EXPECT_EQ(Server().Delete(ServerNameOf(ServerEventsAt(kMonday, k0900).at(0).uid)), 200);
  // An empty text blanks the slot, which is how the book deletes an appointment.
  PutSlot(kMonday, k1000, "");
  Round();
  EXPECT_EQ(SlotText(kMonday, k0900), "");
  EXPECT_EQ(SlotText(kMonday, k1000), "");
  EXPECT_TRUE(ServerEvents().empty());
  // One more round, to catch a deleted event coming back from the side that was told of the
  // deletion last.
  Round();
  EXPECT_TRUE(ServerEvents().empty());
}

TEST_F(CaldavSyncTest, AnEventMadeOnTheServerOffTheGridLandsInItsSlotAndStaysOne) {
  // 10:05 is 185 minutes after 07:00; 185 / 15 gives 12 whole quarters, so it belongs in slot 13,
  // k1000.
  ASSERT_NO_FATAL_FAILURE(PhonePuts("made-on-phone.ics", PhoneEvent("made@phone", "20240108T100500", "Call Bob")));
  Round();
  EXPECT_EQ(SlotText(kMonday, k1000), "CALL BOB");
  // Repeated rounds would show an event that is copied back under a new name or uid because its
  // start isn't on a quarter hour.
  for (int round = 0; round < 3; ++round) Round();
  const auto events = ServerEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.begin()->first, "made-on-phone.ics");
  EXPECT_EQ(events.begin()->second.uid, "made@phone");
  EXPECT_EQ(SlotText(kMonday, k1000), "CALL BOB");

  ASSERT_NO_FATAL_FAILURE(PhonePuts("made-on-phone.ics", PhoneEvent("made@phone", "20240108T143000", "Call Bob")));
  Round();
  EXPECT_EQ(SlotText(kMonday, k1000), "");
  // 14:30 is 450 minutes after 07:00, 30 quarters, so slot 31. The old slot must be emptied, or
  // the move would leave a copy behind.
  EXPECT_EQ(SlotText(kMonday, 31), "CALL BOB");
  EXPECT_EQ(ServerEvents().size(), 1u);
}

// A phone's event with a property that cannot be read (an empty CATEGORIES)
// still reaches the book, said with its line; a slot indented in the book
// comes back from the server as it went.
TEST_F(CaldavSyncTest, AnOddPhoneEventReachesTheBookAndAnIndentComesBack) {
  ASSERT_NO_FATAL_FAILURE(
      PhonePuts("odd.ics", PhoneEvent("odd@phone", "20240108T100000", "Call Ann", "CATEGORIES:\n")));
  PutSlot(kMonday, k0900, "  INDENTED, HERE");
  const std::string said = Round();
  EXPECT_EQ(SlotText(kMonday, k1000), "CALL ANN");
  EXPECT_NE(said.find("\"CATEGORIES:\" cannot be read"), std::string::npos) << said;
  Round();
  EXPECT_EQ(ServerTextAt(kMonday, k0900), "  INDENTED, HERE");
  EXPECT_EQ(SlotText(kMonday, k0900), "  INDENTED, HERE");
  EXPECT_EQ(SlotText(kMonday, k1000), "CALL ANN");
}

TEST_F(CaldavSyncTest, AnEventEditedOnBothSidesKeepsBothTextsAndSaysSo) {
  PutSlot(kMonday, k0900, "MEETING");
  Round();
  PutSlot(kMonday, k0900, "MEETING ROOM 2");
  // Made before any sync has run since the book's edit, so neither side has seen the other's text.
  ASSERT_NO_FATAL_FAILURE(PhoneEdits(kMonday, k0900, "20240108T090000", "Meeting at 10"));
  const std::string said = Round();
  EXPECT_NE(said.find("changed on both sides"), std::string::npos) << said;
  // The book's text comes first, then the phone's in capitals, joined by "|".
  EXPECT_EQ(SlotText(kMonday, k0900), "MEETING ROOM 2|MEETING AT 10");
  // The joined text was found after the round's vdirsyncer run: the next one takes it up.
  Round();
  EXPECT_EQ(ServerTextAt(kMonday, k0900), "MEETING ROOM 2|MEETING AT 10");
  EXPECT_EQ(SlotText(kMonday, k0900), "MEETING ROOM 2|MEETING AT 10");
  EXPECT_EQ(ServerEvents().size(), 1u);
}

// A phone's event, in a zone of its own and with an alarm, edited in the book:
// the server's copy says when it changed, and counts a move of its start.
TEST_F(CaldavSyncTest, APhoneEventRewrittenHereCarriesFreshChangeMarks) {
  const std::string berlin =
      "BEGIN:VTIMEZONE\nTZID:Europe/Berlin\nBEGIN:STANDARD\nDTSTART:19701025T030000\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\nEND:STANDARD\n"
      "BEGIN:DAYLIGHT\nDTSTART:19700329T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
      "TZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
  const auto phoneEvent = [&](const char* clock, const char* endClock, int sequence) {
    return "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Phone//Calendar//EN\n" + berlin +
           "BEGIN:VEVENT\nUID:dentist@phone\nDTSTAMP:20270103T040000Z\nLAST-MODIFIED:20270103T040000Z\n"
           "SEQUENCE:" + std::to_string(sequence) + "\nDTSTART;TZID=Europe/Berlin:20240108T" + clock +
           "\nDTEND;TZID=Europe/Berlin:20240108T" + endClock +
           "\nSUMMARY:Dentist\nLOCATION:Room 4\nDESCRIPTION:Bring the card\n"
           "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Soon\nTRIGGER:-PT10M\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n";
  };
  const std::string started = ical::UtcStampText(std::time(nullptr));
  ASSERT_NO_FATAL_FAILURE(PhonePuts("dentist.ics", phoneEvent("100000", "103000", 1)));
  Round();
  ASSERT_EQ(SlotText(kMonday, k0900), "DENTIST");  // 10:00 in Berlin is 09:00 here (UTC)

  PutSlot(kMonday, k0900, "DENTIST DR. KIM");
  Round();
  std::string object = Server().Get("dentist.ics").body;
  EXPECT_EQ(PropertyOf(object, ICAL_SUMMARY_PROPERTY), "DENTIST DR. KIM");
  EXPECT_GE(PropertyOf(object, ICAL_LASTMODIFIED_PROPERTY), started) << object;
  EXPECT_EQ(PropertyOf(object, ICAL_SEQUENCE_PROPERTY), "1") << "the start did not move:\n" << object;
  EXPECT_EQ(PropertyOf(object, ICAL_LOCATION_PROPERTY), "Room 4");
  EXPECT_EQ(PropertyOf(object, ICAL_DESCRIPTION_PROPERTY), "Bring the card");
  EXPECT_NE(object.find("TRIGGER:-PT10M"), std::string::npos) << object;
  EXPECT_NE(object.find("DTEND;TZID=Europe/Berlin:20240108T103000"), std::string::npos) << object;

  // The phone moves it an hour on while the book changes its text: the book
  // keeps both texts at 09:00, so the server's copy moves back, counted.
  ASSERT_NO_FATAL_FAILURE(PhonePuts("dentist.ics", phoneEvent("110000", "113000", 2)));
  PutSlot(kMonday, k0900, "DENTIST AT NINE");
  Round();
  Round();
  EXPECT_EQ(SlotText(kMonday, k0900), "DENTIST AT NINE|DENTIST");
  object = Server().Get("dentist.ics").body;
  EXPECT_EQ(PropertyOf(object, ICAL_SEQUENCE_PROPERTY), "3") << object;
  EXPECT_NE(object.find("DTSTART;TZID=Europe/Berlin:20240108T100000"), std::string::npos) << object;
  EXPECT_NE(object.find("DTEND;TZID=Europe/Berlin:20240108T103000"), std::string::npos) << object;
  EXPECT_NE(object.find("TRIGGER:-PT10M"), std::string::npos) << object;
  EXPECT_EQ(ServerEvents().size(), 1u);
}

// A real veltrano with today open in its editor, on the real clock.
TEST_F(CaldavSyncTest, ADayOpenInARunningCopysEditorIsLeftForTheNextRound) {
  // The real date is needed because the running veltrano opens on today; slot 1 is 07:00, matching
  // the "070000" below.
  const DayNumber today = LocalToday();
  PutSlot(today, 1, "DOCTOR");
  Round();
  ASSERT_NO_FATAL_FAILURE(PhoneEdits(today, 1, StartText(today, "070000"), "Doctor at seven"));
  e2e::TerminalSession copy(e2e::VeltranoIn(DataDirectory()));
  ASSERT_NO_FATAL_FAILURE(e2e::PassTitleToMainScreen(copy));
  ASSERT_NO_FATAL_FAILURE(e2e::OpenInEditor(copy));
  // Waits until the editor shows the day, so that the round below surely meets it open.
  ASSERT_TRUE(copy.ExpectText("DOCTOR"));

  const std::string said = Round();
  EXPECT_NE(said.find("being edited in another copy"), std::string::npos) << said;
  EXPECT_EQ(SlotText(today, 1), "DOCTOR");
  // The phone's text must also survive on the server: pushing the book's older "DOCTOR" over it
  // would lose the edit for good.
  EXPECT_EQ(ServerTextAt(today, 1), "Doctor at seven");

  copy.Press(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(copy.ExpectText("F10/Quit"));
  EXPECT_EQ(e2e::QuitWithF10(copy), 0);
  Round();
  // Once the copy has quit, the postponed edit arrives by an ordinary round, with nothing done
  // again on the phone.
  EXPECT_EQ(SlotText(today, 1), "DOCTOR AT SEVEN");
  EXPECT_EQ(ServerTextAt(today, 1), "Doctor at seven");
  EXPECT_EQ(ServerEvents().size(), 1u);
}

// velcal killed at points spread over a whole run, each time with changes
// pending on both sides, then a full round: every change arrives on both
// sides exactly once.
TEST_F(CaldavSyncTest, ASyncKilledAnywhereLosesAndDoublesNothing) {
  constexpr int kSlots = 12;
  for (SlotIndex slot = 1; slot <= kSlots; ++slot) PutSlot(kMonday, slot, "FIRST " + std::to_string(slot));
  Round();
  // Times one run on this machine to scale the delays below: at 400 ms a run, the kills come after
  // 0, 50, 100 and so on up to 350 ms.
  const auto started = std::chrono::steady_clock::now();
  Velcal();
  const auto oneRun = std::chrono::steady_clock::now() - started;
  constexpr int kKills = 8;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("killed after " + std::to_string(kill) + "/" + std::to_string(kKills) + " of a run");
    // A different mark each time, so a text left from the previous pass can't be taken for this
    // one's.
    const std::string mark = " R" + std::to_string(kill);
    // Odd slots change in the book and even ones on the phone. No slot changes on both sides, so
    // no joined texts are expected.
    for (SlotIndex slot = 1; slot <= kSlots; slot += 2) PutSlot(kMonday, slot, "BOOK" + mark + " " + std::to_string(slot));
    for (SlotIndex slot = 2; slot <= kSlots; slot += 2) {
      char start[32];
      // The slot's own start, so the edit changes the text without moving the event: slot 6 gives
      // 7 + 5 / 4 = 8 and 5 % 4 * 15 = 15, that is 08:15.
      std::snprintf(start, sizeof start, "20240108T%02d%02d00", 7 + (slot - 1) / 4, (slot - 1) % 4 * 15);
      ASSERT_NO_FATAL_FAILURE(PhoneEdits(kMonday, slot, start, "PHONE" + mark + " " + std::to_string(slot)));
    }
    // Brings the phone's edits into the vdir first, so the run about to be killed has work from
    // both sides.
    VdirsyncerSync();
    {
      ChildProcess victim(VelcalSync());
      std::this_thread::sleep_for(oneRun * kill / kKills);
      victim.Signal(SIGKILL);
      // The status is ignored, since the run may have ended before the signal. Waiting matters:
      // the next round must not start beside a velcal that is still alive.
      victim.Wait(std::chrono::seconds(10));
    }
    Round();
    for (SlotIndex slot = 1; slot <= kSlots; ++slot) {
      const std::string want = (slot % 2 ? "BOOK" : "PHONE") + mark + " " + std::to_string(slot);
      EXPECT_EQ(SlotText(kMonday, slot), want);
      EXPECT_EQ(ServerTextAt(kMonday, slot), want);
    }
    // Twelve slots, twelve events: a doubled event at another time would escape the checks by slot
    // but not this count.
    EXPECT_EQ(ServerEvents().size(), static_cast<std::size_t>(kSlots));
  }
}

}  // namespace
}  // namespace veltrano::sync_test
