// The report's text byte for byte from a fixture day: the full schedule's 65
// slot lines, the appointments only (leading blanks kept, blank-only and NUL
// slots skipped), an all-blank day.
#include "printing/schedule_report.h"
#include "store/slot_times.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrano {
namespace {

// Compares the text ScheduleReport returns with text put together here. One fixture day with
// awkward slot contents feeds the first two tests, and a blank day feeds the third. Heading and
// trailer are shared by all three, so a test adds just the slot lines it expects between them.
constexpr const char* kDate = "MON  Dec. 05, 1994";

// Slots are printed at full width, so expected text needs the same trailing blanks; resize would
// also cut anything longer than kSlotWidth.
std::string Slot67(const std::string& text) {
  std::string slot = text;
  slot.resize(kSlotWidth, ' ');
  return slot;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

const std::string kHeading = Lines(
    {std::string("Appointment Schedule for ") + kDate, "", "Time   Person/Place/Description"});
const std::string kTrailer = Lines({"", "End of Report", "\f"});

DayRecord FixtureDay() {
  DayRecord day = DayRecord::Blank();
  day.SetDay(5453);
  day.At(1).Assign("DR MILLER");
  day.At(2).Assign("   INDENTED LINE");
  day.At(3).Assign(std::string(kSlotWidth, ' '));
  day.At(4).Assign(std::string(5, '\0'));  // NULs and blanks only: empty
  day.At(21).Assign("NOON");
  day.At(65).Assign(std::string(kSlotWidth, 'Z'));
  return day;
}

TEST(ScheduleReportTest, AppointmentsOnlyPrintsTheFilledSlotsWhole) {
  const std::string expected =
      kHeading +
      Lines({"07:00 am " + Slot67("DR MILLER"), "07:15 am " + Slot67("   INDENTED LINE"),
             "12:00 pm " + Slot67("NOON"), "11:00 pm " + std::string(kSlotWidth, 'Z')}) +
      kTrailer;
  EXPECT_EQ(ScheduleReport(FixtureDay(), kDate, ReportKind::AppointmentsOnly), expected);
}

TEST(ScheduleReportTest, TheFullSchedulePrintsAllSixtyFiveSlots) {
  const DayRecord day = FixtureDay();
  const std::string report = ScheduleReport(day, kDate, ReportKind::FullSchedule);
  std::string slotLines;
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    slotLines += SlotTimeLabel(k) + " " + std::string(day.At(k).View()) + "\r\n";
  }
  EXPECT_EQ(report, kHeading + slotLines + kTrailer);
  EXPECT_NE(report.find("\r\n07:00 am DR MILLER"), std::string::npos);
  // The full schedule passes the five NULs through unchanged, followed by the 62 blanks that fill
  // up the slot's 67 characters.
  EXPECT_NE(report.find("\r\n07:45 am " + std::string(5, '\0') + std::string(62, ' ') + "\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("\r\n11:00 pm ZZZ"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = report.find("\r\n"); at != std::string::npos;
       at = report.find("\r\n", at + 2)) {
    ++lines;
  }
  // Three heading lines, 65 slots and three trailer lines, the form feed's among them.
  EXPECT_EQ(lines, 71u);
  // A slot line is 78 bytes: the label and its space take 9, the slot 67, the line end 2.
  EXPECT_EQ(report.size(), kHeading.size() + 65 * (9 + 67 + 2) + kTrailer.size());
}

TEST(ScheduleReportTest, AnAllBlankDayListsNoAppointments) {
  EXPECT_EQ(ScheduleReport(DayRecord::Blank(), kDate, ReportKind::AppointmentsOnly),
            kHeading + kTrailer);
}

}  // namespace
}  // namespace veltrano
