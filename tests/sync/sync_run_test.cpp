// The sync between vl.dat and a vdir, run in this process on real files: every
// rule of the plan seen on both sides, each followed by another run that must
// change nothing, and a failure injected at every file operation of a run
// followed by a clean run: nothing lost, nothing doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "store/file_lock.h"
#include "store/io_error.h"
#include "store/markers.h"
#include "sync/sync_state.h"
#include "tests/sync/phone_event.h"
#include "tests/sync/sync_world.h"

namespace veltrano::sync_test {
namespace {

using sync::NoteKind;

// Checks sync::RunSync by changing the book, the vdir or both, syncing, and comparing slots, files
// and report notes. The SyncWorld fixture supplies a fresh pair of sides for each test and fixes
// today as the day before kMonday. Most of the scenarios begin with a Round, so that both sides
// agree before the change under test, and then use a single Sync where the report of that very run
// matters. SyncSettles is the stricter ending: it demands that one more run leaves everything
// untouched.
const DayNumber kMonday = Day("01-08-2024");
// Slots are quarter hours counted from 1 at 07:00: 09:00 is eight quarters later, hence 9, and
// 11:30 is eighteen later, hence 19.
const SlotIndex k0900 = 9, k1000 = 13, k1130 = 19;

// Kind and text must match in the same note; a fitting kind in one note and the text in another do
// not count.
bool Reports(const sync::SyncReport& report, NoteKind kind, const std::string& part) {
  for (const auto& note : report.notes)
    if (note.kind == kind && note.text.find(part) != std::string::npos) return true;
  return false;
}

std::string AllNotes(const sync::SyncReport& report) {
  std::string all;
  for (const auto& note : report.notes) all += note.text + "\n";
  return all;
}

// A sync as users run it: `velcal sync && vdirsyncer sync && velcal sync`. The
// second run sees the files the first one wrote as they were written (no
// vdirsyncer runs here, so none came back changed).
class SyncRunTest : public SyncWorld {
 protected:
  // Merges only the notes and the conflict count. toBook and toVdir in the result remain those of
  // the first run.
  sync::SyncReport Round() {
    sync::SyncReport first = Sync();
    const sync::SyncReport second = Sync();
    first.notes.insert(first.notes.end(), second.notes.begin(), second.notes.end());
    first.conflicts += second.conflicts;
    return first;
  }

  // A round after which a further run changes nothing: no slot, no file, not
  // even the state.
  void SyncSettles() {
    Round();
    // The snapshots are taken after the Round, so they hold the settled state and not the work
    // still to be done.
    const auto files = Files();
    // Files lists just the visible .ics files, while FileTimes takes in every entry of the vdir,
    // so a rewritten state file shows up here even when its content is the same.
    const auto times = FileTimes();
    const sync::SyncReport again = Sync();
    EXPECT_EQ(again.toBook, 0) << AllNotes(again);
    EXPECT_EQ(again.toVdir, 0) << AllNotes(again);
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(FileTimes(), times);
  }
};

TEST_F(SyncRunTest, FilledSlotsBecomeFilesOnceAndSettle) {
  PutSlot(kMonday, k0900, "DENTIST, DR. LEE; ROOM 4");
  // iCalendar text reads an unescaped "\N" as a line break, so this path comes back intact only if
  // its backslashes are escaped in the file.
  PutSlot(kMonday, k1000, "C:\\NOTES\\NEW.TXT");
  // The book holds the heart as the single byte 3; the file must carry it as U+2665, which is
  // checked below.
  PutSlot(kMonday + 1, 1, "BREAKFAST \x03");
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  const auto events = FileEvents();
  ASSERT_EQ(events.size(), 3u);
  const FileEvent& dentist = events.at(FileAt(kMonday, k0900));
  EXPECT_EQ(dentist.summary, "DENTIST, DR. LEE; ROOM 4");
  // An event that began in the book gets a file named after its UID.
  EXPECT_EQ(FileAt(kMonday, k0900), dentist.uid + ".ics");
  EXPECT_EQ(events.at(FileAt(kMonday, k1000)).summary, "C:\\NOTES\\NEW.TXT");
  EXPECT_EQ(events.at(FileAt(kMonday + 1, 1)).summary, "BREAKFAST \u2665");
}

TEST_F(SyncRunTest, ABookOfManyAppointmentsSyncsAndSettles) {
  std::string days;
  for (DayNumber day = kMonday; day < kMonday + 20; ++day) {
    DayRecord record = DayRecord::Blank();
    record.SetDay(day);
    for (SlotIndex slot = 1; slot <= kSlotCount; ++slot) record.At(slot).Assign("SLOT " + std::to_string(slot));
    days += testing::RecordBytes(record);
  }
  // Writes the whole book at once as raw records, one per day in rising order, without going
  // through PutSlot.
  testing::WriteFileBytes(InData("vl.dat"), days);
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(Files().size(), 20u * kSlotCount);
  EXPECT_GT(std::filesystem::file_size(Vdir() + "/" + sync::kSyncStateFileName), 64u * 1024) << "a state past one item's size";
}

TEST_F(SyncRunTest, AnEditInTheVdirReachesTheSlotAndALaterSlotEditReachesTheFile) {
  PutSlot(kMonday, k0900, "DENTIST");
  Round();
  const std::string file = FileAt(kMonday, k0900);
  const std::string uid = FileEvents().at(file).uid;
  // UID and start stay the same, so the run meets a changed text of an event it knows, not a move
  // or a new event.
  PutFile(file, PhoneEvent(uid, "20240108T090000", "Dentist moved to Dr. Kim"));
  Round();
  // The slot takes the phone's text in capitals, and that difference in case alone must not make
  // the next run rewrite the file.
  EXPECT_EQ(SlotText(kMonday, k0900), "DENTIST MOVED TO DR. KIM");
  EXPECT_EQ(FileEvents().at(file).summary, "Dentist moved to Dr. Kim") << "the phone's own text stays";

  PutSlot(kMonday, k0900, "DENTIST CANCELLED");
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(FileEvents().at(file).summary, "DENTIST CANCELLED");
  EXPECT_EQ(FileEvents().at(file).uid, uid);
}

TEST_F(SyncRunTest, DeletionsGoBothWays) {
  PutSlot(kMonday, k0900, "GONE ON THE PHONE");
  PutSlot(kMonday, k1000, "GONE IN THE BOOK");
  // Both events must have been synced before they vanish, otherwise a missing file or a blank slot
  // would not be a deletion.
  Round();
  RemoveFile(FileAt(kMonday, k0900));
  const std::string other = FileAt(kMonday, k1000);
  PutSlot(kMonday, k1000, "");
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(SlotText(kMonday, k0900), "");
  EXPECT_EQ(SlotText(kMonday, k1000), "");
  EXPECT_TRUE(Files().empty());
}

TEST_F(SyncRunTest, AnEventMadeElsewhereKeepsItsUidFileAndTimeAndFollowsAMove) {
  // 10:05 lies in the quarter hour that starts at 10:00, so the event belongs to slot 13 although
  // its start is off the grid.
  PutFile("phone-made.ics", PhoneEvent("abc@phone", "20240108T100500", "Call Bob", "LOCATION:Office\n"));
  Round();
  Round();
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(SlotText(kMonday, k1000), "CALL BOB");
  ASSERT_EQ(Files().size(), 1u) << "no second copy under a UID of ours";

  PutSlot(kMonday, k1000, "CALL BOB AND ANN");
  Round();
  const std::string content = Files().at("phone-made.ics");
  EXPECT_NE(content.find("LOCATION:Office"), std::string::npos) << content;
  EXPECT_NE(content.find("T100500"), std::string::npos) << "the start off the grid stays: " << content;
  EXPECT_EQ(FileEvents().at("phone-made.ics").summary, "CALL BOB AND ANN");

  // The text matches the slot's apart from case, so the new start is what moves the appointment:
  // slot 13 must empty and slot 19 fill, with the file keeping its name.
  PutFile("phone-made.ics", PhoneEvent("abc@phone", "20240108T113000", "Call Bob and Ann"));
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(SlotText(kMonday, k1000), "");
  EXPECT_EQ(SlotText(kMonday, k1130), "CALL BOB AND ANN");
  EXPECT_EQ(Files().size(), 1u);
}

// An event moved on the phone onto the slot of another event meets that slot
// as the phone left it, whichever event comes first: on Monday the other
// event was deleted there (its text does not come back), on Tuesday it was
// retexted there (no conflict: only the phone changed it).
TEST_F(SyncRunTest, AnEventMovedOntoAnotherEventsSlotMeetsItAsThePhoneLeftIt) {
  const DayNumber kTuesday = kMonday + 1;
  for (const DayNumber day : {kMonday, kTuesday}) {
    PutSlot(day, k0900, "PLANNING");
    PutSlot(day, k1000, "REVIEW");
  }
  Round();
  const auto uidAt = [&](DayNumber day, SlotIndex slot) { return FileEvents().at(FileAt(day, slot)).uid; };
  const std::string mondayPlanning = FileAt(kMonday, k0900), tuesdayReview = FileAt(kTuesday, k1000);
  const std::string movedMonday = PhoneEvent(uidAt(kMonday, k0900), "20240108T100000", "Planning");
  const std::string movedTuesday = PhoneEvent(uidAt(kTuesday, k0900), "20240109T100000", "Planning");
  const std::string retexted = PhoneEvent(uidAt(kTuesday, k1000), "20240109T100000", "Review at ten");
  RemoveFile(FileAt(kMonday, k1000));
  PutFile(mondayPlanning, movedMonday);
  PutFile(FileAt(kTuesday, k0900), movedTuesday);
  PutFile(tuesdayReview, retexted);

  const sync::SyncReport report = Sync();
  EXPECT_EQ(report.conflicts, 0) << AllNotes(report);
  EXPECT_FALSE(Reports(report, NoteKind::Changed, "sent again")) << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k0900), "");
  EXPECT_EQ(SlotText(kMonday, k1000), "PLANNING");
  EXPECT_EQ(Files().at(mondayPlanning), movedMonday) << "the moved event's file is its own and as it was";
  EXPECT_TRUE(Reports(report, NoteKind::Joined, "2024-01-09 10:00: joined to what the slot held: \"REVIEW AT TEN|PLANNING\""))
      << AllNotes(report);
  EXPECT_EQ(SlotText(kTuesday, k0900), "");
  EXPECT_EQ(SlotText(kTuesday, k1000), "REVIEW AT TEN|PLANNING");
  EXPECT_EQ(FileEvents().at(tuesdayReview).summary, "REVIEW AT TEN|PLANNING");
  EXPECT_EQ(Files().size(), 2u);
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
}

TEST_F(SyncRunTest, ChangesOnBothSidesKeepBothTextsThisCopysFirst) {
  PutSlot(kMonday, k0900, "MEETING");
  Round();
  const std::string file = FileAt(kMonday, k0900);
  PutSlot(kMonday, k0900, "MEETING ROOM 2");
  PutFile(file, PhoneEvent(FileEvents().at(file).uid, "20240108T090000", "Meeting at noon"));
  // A single Sync, so that the count below belongs to the run that first meets both changes.
  const sync::SyncReport report = Sync();
  EXPECT_EQ(report.conflicts, 1);
  EXPECT_TRUE(Reports(report, NoteKind::Conflict, "2024-01-08 09:00")) << AllNotes(report);
  // The book's text comes first, then "|", then the file's text in capitals. The file receives the
  // same joined text, so the two sides agree again and the conflict does not return.
  EXPECT_EQ(SlotText(kMonday, k0900), "MEETING ROOM 2|MEETING AT NOON");
  EXPECT_EQ(FileEvents().at(file).summary, "MEETING ROOM 2|MEETING AT NOON");
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
}

TEST_F(SyncRunTest, AFileVdirsyncerPutOverOursBeforeItWasSeenIsAConflict) {
  PutSlot(kMonday, k0900, "LUNCH");
  Round();
  const std::string file = FileAt(kMonday, k0900);
  const std::string uid = FileEvents().at(file).uid;
  PutSlot(kMonday, k0900, "LUNCH WITH ANN");
  Sync();  // writes LUNCH WITH ANN; vdirsyncer then finds the server changed too and takes its text
  // Since the last Sync only the file has changed, yet this must count as a conflict: no later run
  // had found LUNCH WITH ANN in the vdir before it was replaced. In the tests that edit a file
  // after a Round, the second run has seen the file as written, and the edit is simply taken over.
  PutFile(file, PhoneEvent(uid, "20240108T090000", "Lunch at 1"));
  const sync::SyncReport report = Sync();
  EXPECT_EQ(report.conflicts, 1) << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k0900), "LUNCH WITH ANN|LUNCH AT 1");
}

TEST_F(SyncRunTest, AnEventFromElsewhereOnAFilledSlotIsJoinedToIt) {
  PutSlot(kMonday, k1000, "TEAM");
  Round();
  const std::string ours = FileAt(kMonday, k1000);
  // 10:10 falls into the 10:00 slot, which TEAM already fills, and the UID differs, so this is a
  // second event for one slot and not an edit of the first.
  PutFile("invite.ics", PhoneEvent("invite@mail", "20240108T101000", "Review"));
  const sync::SyncReport report = Sync();
  EXPECT_TRUE(Reports(report, NoteKind::Joined, "TEAM|REVIEW")) << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k1000), "TEAM|REVIEW");
  EXPECT_EQ(Files().size(), 1u) << "its text lives on in the slot's own event";
  EXPECT_EQ(FileEvents().at(ours).summary, "TEAM|REVIEW");
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
}

TEST_F(SyncRunTest, WhatTheBookCannotHoldIsReportedAndLeftAlone) {
  // 06:30 is before the first slot at 07:00, so no slot can hold this event.
  const std::string early = PhoneEvent("early@x", "20240108T063000", "Gym");
  const std::string two = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//x//y//EN\n"
                          "BEGIN:VEVENT\nUID:one@x\nDTSTAMP:20240101T000000Z\nDTSTART:20240108T090000\nSUMMARY:A\nEND:VEVENT\n"
                          "BEGIN:VEVENT\nUID:two@x\nDTSTAMP:20240101T000000Z\nDTSTART:20240108T100000\nSUMMARY:B\nEND:VEVENT\n"
                          "END:VCALENDAR\n";
  PutFile("early.ics", early);
  PutFile("two.ics", two);
  PutFile("broken.ics", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:nonsense\n");
  const sync::SyncReport report = Sync();
  EXPECT_TRUE(Reports(report, NoteKind::LeftAlone, "early.ics")) << AllNotes(report);
  EXPECT_TRUE(Reports(report, NoteKind::LeftAlone, "two.ics")) << AllNotes(report);
  EXPECT_TRUE(Reports(report, NoteKind::LeftAlone, "broken.ics")) << AllNotes(report);
  // The raw text is compared because FileEvents expects exactly one readable event in each file.
  EXPECT_EQ(Files().at("early.ics"), early);
  EXPECT_EQ(Files().at("two.ics"), two);
  EXPECT_EQ(Files().size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(InData("vl.dat"))) << "nothing to write into the book";
}

TEST_F(SyncRunTest, AnEventOnDayZeroIsSaidToBeNoDayOfTheBook) {
  PutFile("eve.ics", PhoneEvent("eve@x", "19791231T090000", "Day zero"));
  const sync::SyncReport report = Sync();
  EXPECT_TRUE(Reports(report, NoteKind::LeftAlone, "eve.ics: left alone: its day is not one the book can hold "
                                                   "(1900-01-01 .. 2065-11-17, not 1979-12-31)"))
      << AllNotes(report);
  EXPECT_FALSE(std::filesystem::exists(InData("vl.dat")));
}

// One property that cannot be read never keeps an event out of the book: it
// is said once, with its line. Blanks at a text's start come back from a
// file, so a file rewritten elsewhere with the same text changes no slot.
TEST_F(SyncRunTest, AnOddPropertyKeepsNoEventOutAndTextsComeBackByteForByte) {
  PutFile("phone.ics", PhoneEvent("odd@x", "20240108T090000", "  Indented call", "CATEGORIES:\n"));
  const sync::SyncReport report = Sync();
  EXPECT_EQ(SlotText(kMonday, k0900), "  INDENTED CALL");
  EXPECT_TRUE(Reports(report, NoteKind::LeftAlone, "phone.ics: line 10: \"CATEGORIES:\" cannot be read"))
      << AllNotes(report);
  const sync::SyncReport again = Sync();
  EXPECT_EQ(AllNotes(again).find("CATEGORIES"), std::string::npos) << "said once: " << AllNotes(again);

  PutSlot(kMonday, k1000, "  INDENTED, ;\\ HERE");
  Round();
  const std::string file = FileAt(kMonday, k1000);
  std::string content = Files().at(file);
  const std::size_t stamp = content.find("DTSTAMP:");
  content.replace(stamp + 8, 8, "20300101");  // rewritten elsewhere, the text as it was
  PutFile(file, content);
  const sync::SyncReport pulled = Sync();
  EXPECT_EQ(SlotText(kMonday, k1000), "  INDENTED, ;\\ HERE");
  EXPECT_EQ(pulled.toBook, 0) << AllNotes(pulled);
}

// A weekly event with one date excepted: its occurrences go into blank slots
// and follow the series, the book's own changes to them stay in the book, and
// its file is never written, nor any file made for its occurrences.
TEST_F(SyncRunTest, ARepeatingEventFillsItsSlotsAndStaysReadOnly) {
  const auto weekly = [](const std::string& summary) {
    // Five weekly dates from January 8 are January 8, 15, 22 and 29 and February 5. EXDATE takes
    // out the 15th, which leaves the four days in `week`.
    return PhoneEvent("standup@x", "20240108T090000", summary,
                      "RRULE:FREQ=WEEKLY;COUNT=5\nEXDATE:20240115T090000\n");
  };
  const DayNumber week[] = {kMonday, Day("01-22-2024"), Day("01-29-2024"), Day("02-05-2024")};
  // Fills the last occurrence's slot beforehand, so that one of the four finds no room and has to
  // be reported.
  PutSlot(week[3], k0900, "HOLIDAY");
  PutFile("standup.ics", weekly("Standup"));
  const sync::SyncReport first = Sync();
  EXPECT_TRUE(Reports(first, NoteKind::LeftAlone, "1 occurrence(s) not put in")) << AllNotes(first);
  EXPECT_EQ(SlotText(kMonday, k0900), "STANDUP");
  EXPECT_EQ(SlotText(Day("01-15-2024"), k0900), "") << "the date excepted";
  EXPECT_EQ(SlotText(week[1], k0900), "STANDUP");
  EXPECT_EQ(SlotText(week[3], k0900), "HOLIDAY");
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(Files().size(), 2u) << "standup.ics and HOLIDAY's own";

  // From here the occurrences differ: kMonday is untouched, week[1] has a text of the book's own,
  // week[2] is blanked and week[3] never took the event. The steps below rely on that mix.
  PutSlot(week[1], k0900, "STANDUP IN ROOM 5");
  PutSlot(week[2], k0900, "");
  const sync::SyncReport edited = Round();
  EXPECT_EQ(SlotText(week[2], k0900), "") << "a blanked occurrence is not put back";
  EXPECT_EQ(Files().size(), 2u);

  PutFile("standup.ics", weekly("Daily sync"));
  const sync::SyncReport renamed = Round();
  EXPECT_TRUE(Reports(renamed, NoteKind::LeftAlone, "the book keeps its text")) << AllNotes(renamed);
  // Only the untouched occurrence follows the new summary; the edited one and the blanked one stay
  // as the book has them.
  EXPECT_EQ(SlotText(kMonday, k0900), "DAILY SYNC");
  EXPECT_EQ(SlotText(week[1], k0900), "STANDUP IN ROOM 5");
  EXPECT_EQ(SlotText(week[2], k0900), "");
  EXPECT_EQ(Files().at("standup.ics"), weekly("Daily sync"));

  RemoveFile("standup.ics");
  Round();
  EXPECT_EQ(SlotText(kMonday, k0900), "");
  EXPECT_EQ(SlotText(week[1], k0900), "STANDUP IN ROOM 5") << "the book's own text stays, now an event of its own";
  EXPECT_EQ(FileEvents().at(FileAt(week[1], k0900)).summary, "STANDUP IN ROOM 5");
  // HOLIDAY's file and a new one for STANDUP IN ROOM 5, which had no file while the series
  // existed.
  EXPECT_EQ(Files().size(), 2u);
}

// An event from the phone on a slot that a repeating event's occurrence holds
// is joined to it and keeps its own file (the series' file is never written,
// so the text would live nowhere else); the occurrence stops following the
// series there.
TEST_F(SyncRunTest, AnEventOnARepeatingEventsSlotKeepsItsOwnFile) {
  const std::string standup = PhoneEvent("standup@x", "20240108T090000", "Standup", "RRULE:FREQ=DAILY;COUNT=3\n");
  PutFile("standup.ics", standup);
  Round();
  ASSERT_EQ(SlotText(kMonday + 1, k0900), "STANDUP");
  PutFile("dentist.ics", PhoneEvent("dentist@x", "20240109T090000", "Dentist"));
  const sync::SyncReport report = Sync();
  EXPECT_TRUE(Reports(report, NoteKind::Joined, "STANDUP|DENTIST")) << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday + 1, k0900), "STANDUP|DENTIST");
  ASSERT_TRUE(Files().count("dentist.ics")) << "the phone's event is not removed";
  EXPECT_EQ(EventIn(Files().at("dentist.ics"))->summary, "STANDUP|DENTIST");
  EXPECT_EQ(Files().at("standup.ics"), standup);
  ASSERT_NO_FATAL_FAILURE(SyncSettles());

  PutFile("standup.ics", PhoneEvent("standup@x", "20240108T090000", "Daily", "RRULE:FREQ=DAILY;COUNT=3\n"));
  Round();
  EXPECT_EQ(SlotText(kMonday, k0900), "DAILY");
  EXPECT_EQ(SlotText(kMonday + 1, k0900), "STANDUP|DENTIST") << "the slot is the phone event's now";
  EXPECT_EQ(EventIn(Files().at("dentist.ics"))->summary, "STANDUP|DENTIST");
}

// A cancelled event is not booked: one cancelled on the phone leaves its slot
// (unless the book changed it), one that arrives cancelled stays out, and a
// series keeps every occurrence but the one cancelled.
TEST_F(SyncRunTest, CancelledEventsAndOccurrencesLeaveTheBook) {
  PutFile("dentist.ics", PhoneEvent("dentist@x", "20240108T090000", "Dentist"));
  PutFile("lunch.ics", PhoneEvent("lunch@x", "20240108T113000", "Lunch"));
  Round();
  ASSERT_EQ(SlotText(kMonday, k0900), "DENTIST");
  PutSlot(kMonday, k1130, "LUNCH WITH ANN");
  PutFile("dentist.ics", PhoneEvent("dentist@x", "20240108T090000", "Dentist", "STATUS:CANCELLED\n"));
  PutFile("lunch.ics", PhoneEvent("lunch@x", "20240108T113000", "Lunch", "STATUS:CANCELLED\n"));
  PutFile("off.ics", PhoneEvent("off@x", "20240108T100000", "Call off", "STATUS:CANCELLED\n"));
  PutFile("standup.ics", PhoneEvent("standup@x", "20240109T090000", "Standup", "RRULE:FREQ=DAILY;COUNT=3\n") +
                             PhoneEvent("standup@x", "20240110T090000", "Standup",
                                        "RECURRENCE-ID:20240110T090000\nSTATUS:CANCELLED\n"));
  const sync::SyncReport report = Round();
  EXPECT_TRUE(Reports(report, NoteKind::Changed, "dentist.ics was cancelled: taken out of the book")) << AllNotes(report);
  EXPECT_TRUE(Reports(report, NoteKind::Changed, "lunch.ics was cancelled: the book keeps its text")) << AllNotes(report);
  EXPECT_TRUE(Reports(report, NoteKind::LeftAlone, "off.ics: left alone: it is cancelled")) << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k0900), "");
  EXPECT_EQ(SlotText(kMonday, k1130), "LUNCH WITH ANN");
  EXPECT_EQ(SlotText(kMonday, k1000), "");
  EXPECT_EQ(SlotText(kMonday + 1, k0900), "STANDUP");
  EXPECT_EQ(SlotText(kMonday + 2, k0900), "") << "the cancelled occurrence";
  EXPECT_EQ(SlotText(kMonday + 3, k0900), "STANDUP");
  EXPECT_TRUE(Files().count("dentist.ics")) << "the phone's file is left as it is";
  ASSERT_NO_FATAL_FAILURE(SyncSettles());

  PutFile("standup.ics", PhoneEvent("standup@x", "20240109T090000", "Standup",
                                    "RRULE:FREQ=DAILY;COUNT=3\nSTATUS:CANCELLED\n"));
  const sync::SyncReport series = Sync();
  EXPECT_TRUE(Reports(series, NoteKind::Changed, "standup.ics was cancelled")) << AllNotes(series);
  EXPECT_FALSE(Reports(series, NoteKind::LeftAlone, "standup.ics")) << "said once: " << AllNotes(series);
  EXPECT_EQ(SlotText(kMonday + 1, k0900), "");
  EXPECT_EQ(SlotText(kMonday + 3, k0900), "");
}

// The '?' of a character the code page lacks is said for every event the book
// takes in, new or changed, one time or repeating: once for each event.
TEST_F(SyncRunTest, ACharacterTheCodePageLacksIsSaidOncePerEvent) {
  PutFile("tea.ics", PhoneEvent("tea@x", "20240108T090000", "Tea"));
  Round();
  PutFile("tea.ics", PhoneEvent("tea@x", "20240108T090000", "Tea \u65e5"));
  PutFile("daily.ics", PhoneEvent("daily@x", "20240109T090000", "Daily \u65e5", "RRULE:FREQ=DAILY;COUNT=3\n"));
  const sync::SyncReport first = Sync();
  int said = 0;
  for (const auto& note : first.notes) said += note.text.find("code page lacks") != std::string::npos;
  EXPECT_EQ(said, 2) << AllNotes(first);
  EXPECT_TRUE(Reports(first, NoteKind::Changed, "2024-01-08 09:00: a character the code page lacks")) << AllNotes(first);
  EXPECT_TRUE(Reports(first, NoteKind::Changed, "daily.ics: a character the code page lacks")) << AllNotes(first);
  EXPECT_EQ(SlotText(kMonday, k0900), "TEA ?");
  EXPECT_EQ(SlotText(kMonday + 2, k0900), "DAILY ?");
  const sync::SyncReport again = Sync();
  EXPECT_FALSE(Reports(again, NoteKind::Changed, "code page")) << AllNotes(again);
}

TEST_F(SyncRunTest, ADayOpenInAnotherCopyIsLeftForTheNextSync) {
  PutSlot(kMonday, k0900, "DOCTOR");
  Round();
  const std::string file = FileAt(kMonday, k0900);
  PutFile(file, PhoneEvent(FileEvents().at(file).uid, "20240108T090000", "Doctor at 9"));
  ::veltrano::DataDirectory here(Data().string());
  MarkerState editing;
  // The marker stands for another copy that has the day open. While it exists, the sync must leave
  // the slot alone and say so.
  CreateMarker(here, editing, kMonday);
  const sync::SyncReport report = Sync();
  EXPECT_TRUE(Reports(report, NoteKind::Deferred, "2024-01-08")) << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k0900), "DOCTOR");
  // With the marker gone, the next run must still notice the phone's edit, so the deferred run may
  // not have recorded it as done.
  DeleteOwnMarker(editing);
  Sync();
  EXPECT_EQ(SlotText(kMonday, k0900), "DOCTOR AT 9");
}

// The phone put another event into the file of one whose day is being
// edited: the file waits with the day, then both sides are taken up.
TEST_F(SyncRunTest, AnotherEventInTheFileOfOneThatWaitsWaitsWithIt) {
  PutSlot(kMonday, k0900, "DOCTOR");
  Round();
  const std::string file = FileAt(kMonday, k0900);
  PutFile(file, PhoneEvent("other@phone", "20240109T100000", "Gym"));
  ::veltrano::DataDirectory here(Data().string());
  MarkerState editing;
  CreateMarker(here, editing, kMonday);
  const sync::SyncReport report = Sync();
  EXPECT_TRUE(Reports(report, NoteKind::Deferred, file + " left for the next sync")) << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k0900), "DOCTOR");
  EXPECT_EQ(SlotText(kMonday + 1, k1000), "");
  DeleteOwnMarker(editing);
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(SlotText(kMonday, k0900), "") << "its file holds another event now";
  EXPECT_EQ(SlotText(kMonday + 1, k1000), "GYM");
  EXPECT_EQ(FileEvents().at(file).uid, "other@phone");
  EXPECT_EQ(Files().size(), 1u);
}

// The phone swapped two events' files and changed both while one's day is
// being edited: the other waits too (it would take the file that the one
// that waits keeps), then both are taken up.
TEST_F(SyncRunTest, TwoEventsThatSwappedFilesWaitTogether) {
  PutSlot(kMonday, k0900, "DOCTOR");
  PutSlot(kMonday + 1, k1000, "GYM");
  Round();
  const std::string doctor = FileAt(kMonday, k0900), gym = FileAt(kMonday + 1, k1000);
  const std::string doctorUid = FileEvents().at(doctor).uid, gymUid = FileEvents().at(gym).uid;
  PutFile(doctor, PhoneEvent(gymUid, "20240109T100000", "Gym at six"));
  PutFile(gym, PhoneEvent(doctorUid, "20240108T090000", "Doctor at nine"));
  ::veltrano::DataDirectory here(Data().string());
  MarkerState editing;
  CreateMarker(here, editing, kMonday);
  const sync::SyncReport report = Sync();
  EXPECT_TRUE(Reports(report, NoteKind::Deferred, doctor + ": the event it held waits; " + gym + " left for the next sync"))
      << AllNotes(report);
  EXPECT_EQ(SlotText(kMonday, k0900), "DOCTOR");
  EXPECT_EQ(SlotText(kMonday + 1, k1000), "GYM");
  DeleteOwnMarker(editing);
  ASSERT_NO_FATAL_FAILURE(SyncSettles());
  EXPECT_EQ(SlotText(kMonday, k0900), "DOCTOR AT NINE");
  EXPECT_EQ(SlotText(kMonday + 1, k1000), "GYM AT SIX");
  EXPECT_EQ(FileEvents().at(gym).uid, doctorUid);
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(SyncRunTest, AVdirPairedWithAnotherDataDirectoryIsRefused) {
  PutSlot(kMonday, k0900, "MINE");
  // This first run ties the vdir to Data(); the second directory is refused because of that tie,
  // not because it is empty.
  Sync();
  const std::filesystem::path other = Data().parent_path() / "other";
  std::filesystem::create_directories(other);
  EXPECT_THROW(Sync(other), sync::SyncRefused);
}

TEST_F(SyncRunTest, ASyncWhileAnotherHoldsTheVdirWaitsThenGivesUpWritingNothing) {
  PutSlot(kMonday, k0900, "WAITING");
  std::filesystem::create_directories(Vdir());
  // Keeps the wait for the lock short; TearDown puts the former timeout back.
  SetLockTimeout(std::chrono::milliseconds(50));
  const Directory vdir = Directory::Open(Vdir());
  // The test holds the sync's lock file itself, and Sync must be shut out although it runs in the
  // same process.
  auto running = LockedFile::Open(vdir, sync::kSyncLockFileName, LockKind::Exclusive, true);
  try {
    Sync();
    ADD_FAILURE() << "a sync ran beside another";
  } catch (const IoError& error) {
    EXPECT_EQ(error.number(), kErrorLocked);
    EXPECT_NE(std::string(error.what()).find("another velcal sync is running"), std::string::npos) << error.what();
  }
  // Checked while the lock is still held, before the later Sync is allowed to write.
  EXPECT_TRUE(Files().empty());
  // Releasing the lock is the only change, so the Sync that follows shows that the refusal left
  // nothing in its way.
  running->Close();
  Sync();
  EXPECT_EQ(Files().size(), 1u);
}

// Every file operation of a run fails in turn (a crash at that point, as far
// as the files can tell), then a clean run: the same slots and files as one
// clean run gives, nothing lost and nothing doubled. Each armed fault fires
// and fails the run, the vdir's own calls among them.
TEST_F(SyncRunTest, AFailureAtAnyStepIsMendedByTheNextRun) {
  const SlotIndex k0800 = 5;
  const auto world = [&] {
    PutSlot(kMonday, k0900, "EDITED HERE");
    PutSlot(kMonday, k1130, "NEW HERE");
    PutSlot(kMonday, k0800, "");
  };
  PutSlot(kMonday, k0900, "EDIT ME");
  PutSlot(kMonday, k1000, "DELETE ME ON THE PHONE");
  PutSlot(kMonday, k0800, "DELETE ME HERE");
  Sync();
  const std::string deleted = FileAt(kMonday, k1000);
  const std::string deletedHere = FileAt(kMonday, k0800);
  const auto start = Files();
  const std::string startBook = testing::ReadFileBytes(InData("vl.dat"));
  const std::string startState = ReadWholeFile(Vdir() + "/.velcal-sync.state");
  std::set<std::string> failures;
  for (int step = 1;; ++step) {
    // The same changes on both sides before each try, and no file the last try made.
    for (const auto& [name, content] : Files())
      if (!start.contains(name)) RemoveFile(name);
    for (const auto& [name, content] : start) PutFile(name, content);
    testing::WriteFileBytes(InData("vl.dat"), startBook);
    WriteWholeFile(Vdir() + "/.velcal-sync.state", startState);
    world();
    RemoveFile(deleted);
    PutFile("new-on-phone.ics", PhoneEvent("new@phone", "20240108T141500", "From the phone"));

    FailNthFileOperation(step, EIO);
    bool failed = false;
    try {
      Sync();
    } catch (const IoError& error) {
      failed = true;
      failures.insert(error.what());
    }
    const bool fired = !FileFaultArmed();
    ClearFileFaults();
    Sync();
    SCOPED_TRACE("failure at file operation " + std::to_string(step));
    EXPECT_EQ(failed, fired);
    EXPECT_EQ(SlotText(kMonday, k0900), "EDITED HERE");
    EXPECT_EQ(SlotText(kMonday, k1000), "");
    EXPECT_EQ(SlotText(kMonday, k1130), "NEW HERE");
    EXPECT_EQ(SlotText(kMonday, k0800), "");
    EXPECT_EQ(SlotText(kMonday, 30), "FROM THE PHONE");
    const auto events = FileEvents();
    EXPECT_EQ(events.size(), 3u);
    std::set<std::string> texts;
    for (const auto& [name, event] : events) texts.insert(event.summary);
    EXPECT_EQ(texts, (std::set<std::string>{"EDITED HERE", "NEW HERE", "From the phone"}));
    if (!fired) break;  // the run had fewer operations than `step`
    ASSERT_LT(step, 400);
  }
  const auto failedAt = [&](const std::string& what) {
    return std::any_of(failures.begin(), failures.end(),
                       [&](const std::string& failure) { return failure.starts_with(what); });
  };
  const std::string vdir = Vdir() + "/";
  for (const std::string& call : {Vdir() + ": list", Vdir() + ": sync", vdir + ".velcal-sync.lock: open",
                                  vdir + "new-on-phone.ics: open", vdir + deletedHere + ": delete"}) {
    EXPECT_TRUE(failedAt(call)) << call;
  }
  for (const char* call : {": open", ": write", ": sync", ": close", ": rename"}) {
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [&](const std::string& failure) {
      return failure.starts_with(vdir + ".velcal-") && failure.find(".tmp" + std::string(call)) != std::string::npos;
    })) << "a temporary file's" << call;
  }
}

// What no sync writes: a second event holding one slot, or a second one-time
// event with one UID or file. The occurrences of one series share its UID and
// file, and one left out shares the slot that another event holds.
TEST(SyncStateEvents, ASecondEventForOneSlotUidOrFileIsDamage) {
  const std::string head = "velcal-sync 1\ndirectory\t0123456789abcdef\n";
  const std::string a = "a@x\ta.ics\t16078\t9\t1\t2\t-\n";
  const struct {
    const char* second;
    bool damaged;
  } cases[] = {
      {"b@x\tb.ics\t16078\t9\t1\t2\t-\n", true},   // a's slot
      {"a@x\tb.ics\t16078\t13\t1\t2\t-\n", true},  // a's UID
      {"b@x\ta.ics\t16078\t13\t1\t2\t-\n", true},  // a's file
      {"s@x\ts.ics\t16078\t9\t1\t2\trx\n", false},  // an occurrence left out of a's slot
      {"b@x\tb.ics\t16078\t13\t1\t2\t-\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    if (c.damaged) {
      EXPECT_THROW(sync::ParseSyncState(head + a + c.second), sync::SyncStateError);
    } else {
      EXPECT_EQ(sync::ParseSyncState(head + a + c.second).events.size(), 2u);
    }
  }
  const std::string series = "s@x\ts.ics\t16078\t9\t1\t2\tr\ns@x\ts.ics\t16079\t9\t1\t2\tr\n";
  EXPECT_EQ(sync::ParseSyncState(head + series).events.size(), 2u);
}

}  // namespace
}  // namespace veltrano::sync_test
