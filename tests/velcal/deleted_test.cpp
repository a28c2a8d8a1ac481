// deleted and restore over vl.del as a deletion leaves it: a day with no
// record now comes back byte for byte; a day written since gets the deleted
// lines joined in front; the entry leaves vl.del only once the day holds it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/deleted_days.h"
#include "tests/velcal/velcal_fixture.h"
#include "tests/support/found_record.h"

namespace veltrano::velcal::testing {
namespace {

// Three lines that a careless copy could spoil: a control byte that is shown as a heart, a plain
// text, and one with leading blanks. It is built anew at each call, so the tests can compare
// against a fresh one.
DayRecord DeletedRecord() {
  DayRecord record = veltrano::testing::MakeRecord(Day("01-05-2027"), "DENTIST", 9);
  // The blank after \x03 also ends the escape; a B directly behind it would be read as another hex
  // digit.
  record.At(1).Assign("\x03 BREAKFAST");
  record.At(30).Assign("   INDENTED");
  return record;
}

// Puts the record straight into vl.del through the store, so a test needs no deletion first and
// picks the time itself.
void KeepAsDeleted(const DataDirectory& data, const DayRecord& record, std::int64_t when) {
  KeepDroppedRecords(data, {{DeletionKind::DeletedDay, record}}, when, {0644, ::geteuid(), ::getegid()});
}

TEST_F(VelcalTest, RestoreBringsADeletedDayBackByteForByte) {
  // Another day is stored, so the book is not empty while 5 January has no record.
  Store(Day("01-04-2027"), 1, "OTHER DAY");
  KeepAsDeleted(data_, DeletedRecord(), 1'800'000'000);
  const VelcalRun listed = Velcal({"deleted"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("2027-01-05\tdeleted "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\t07:00 \u2665 BREAKFAST\n"), std::string::npos) << listed.out;

  const VelcalRun restored = Velcal({"restore", "2027-01-05"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  DayRecord back;
  ASSERT_NE(FindDayRecordInto(data_, Day("01-05-2027"), back), 0);
  // Whole records are compared, not printed text, so a lost blank or a changed control byte would
  // show.
  EXPECT_EQ(veltrano::testing::RecordBytes(back), veltrano::testing::RecordBytes(DeletedRecord()));
  EXPECT_EQ(Velcal({"deleted"}).status, 1) << "taken out of vl.del";
  EXPECT_EQ(Velcal({"restore", "2027-01-05"}).status, 1) << "nothing left to restore";
}

TEST_F(VelcalTest, DeletedSaysHowManyLinesADayHeldAndJsonListsThemAll) {
  Store(Day("01-04-2027"), 1, "OTHER DAY");
  KeepAsDeleted(data_, DeletedRecord(), 1'800'000'000);
  const VelcalRun listed = Velcal({"deleted"});
  // The listing shows the count and the earliest line; slot 1 comes before 9 and 30.
  EXPECT_NE(listed.out.find("\t3 lines\t07:00 \u2665 BREAKFAST\n"), std::string::npos) << listed.out;
  const VelcalRun json = Velcal({"deleted", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("{\"date\": \"2027-01-05\", \"deleted\": \""), std::string::npos) << json.out;
  // Slot 30 is 29 quarter hours after 07:00, hence 14:15. The time of deletion is left unchecked
  // between the two searches.
  EXPECT_NE(json.out.find("\"lines\": [{\"time\": \"07:00\", \"text\": \"\u2665 BREAKFAST\"}, "
                          "{\"time\": \"09:00\", \"text\": \"DENTIST\"}, "
                          "{\"time\": \"14:15\", \"text\": \"   INDENTED\"}]}\n]\n"),
            std::string::npos)
      << json.out;
}

TEST_F(VelcalTest, RestoreIntoADayWrittenSinceJoinsInFront) {
  KeepAsDeleted(data_, DeletedRecord(), 1'800'000'000);
  Store(Day("01-05-2027"), 9, "NEW APPOINTMENT");
  ASSERT_EQ(Velcal({"restore", "01-05-2027"}).status, 0);
  // Both texts want slot 9, so they are joined with a bar, the deleted one in front. Slot 1 was
  // free and gets its text back unchanged.
  EXPECT_EQ(SlotText(Day("01-05-2027"), 9), "DENTIST|NEW APPOINTMENT");
  EXPECT_EQ(SlotText(Day("01-05-2027"), 1), "\x03 BREAKFAST");

  // A line that no longer fits keeps the entry for another try.
  DayRecord longer = DeletedRecord();
  // Joined, this would be 40 + 1 + 40 = 81 characters, more than the 67 of a full line.
  longer.At(9).Assign(std::string(40, 'L'));
  KeepAsDeleted(data_, longer, 1'800'000'100);
  Store(Day("01-05-2027"), 9, std::string(40, 'N'));
  const VelcalRun partly = Velcal({"restore", "01-05-2027"});
  EXPECT_EQ(partly.status, 1);
  EXPECT_NE(partly.err.find("stays in vl.del"), std::string::npos) << partly.err;
  // Status 0 means that something is still listed: the restore that failed in part did not drop
  // its entry.
  EXPECT_EQ(Velcal({"deleted"}).status, 0);
}

}  // namespace
}  // namespace veltrano::velcal::testing
