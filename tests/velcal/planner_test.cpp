// The planners: where each text of a week and a month goes (inside the
// margin, in its day's column and its quarter hour's row, never over another
// text, wrapped where its cell has room, "+N more" where a day has too many),
// and the PDF velcal prints read back: every word inside the box the layout
// gave its text, no two words over each other, ink where text must be, on A4
// and Letter, into a file, standard output or the printer destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ical/slot_text.h"
#include "tests/support/pdf_reading.h"
#include "tests/velcal/velcal_fixture.h"
#include "velcal/planner_layout.h"
#include "velcal/planner_pdf.h"

namespace veltrano::velcal::testing {
namespace {

using veltrano::testing::PdfReading;
using veltrano::testing::WordBox;

// A4 on its side, in PDF points of 1/72 inch.
constexpr double kA4Wide = 842, kA4High = 595;

bool Overlap(const Box& a, const Box& b) {
  // Boxes that merely share an edge do not count as overlapping, nor does an intrusion of up to
  // 0.01 point from rounding. With a ending at 10 and b beginning at 10, 10 < 9.99 is false, so
  // the two are apart.
  constexpr double kSlack = 0.01;
  return a.x < b.Right() - kSlack && b.x < a.Right() - kSlack && a.y < b.Bottom() - kSlack && b.y < a.Bottom() - kSlack;
}

void ExpectNoTwoTextsOverlap(const PlannerSheet& sheet) {
  for (std::size_t a = 0; a < sheet.texts.size(); ++a) {
    const Box& box = sheet.texts[a].box;
    EXPECT_GE(box.x, kPlannerMargin - 0.01) << sheet.texts[a].text;
    EXPECT_GE(box.y, kPlannerMargin - 0.01) << sheet.texts[a].text;
    EXPECT_LE(box.Right(), sheet.width - kPlannerMargin + 0.01) << sheet.texts[a].text;
    EXPECT_LE(box.Bottom(), sheet.height - kPlannerMargin + 0.01) << sheet.texts[a].text;
    // Starting at a + 1 compares each pair once and keeps a text from being tested against itself.
    for (std::size_t b = a + 1; b < sheet.texts.size(); ++b) {
      EXPECT_FALSE(Overlap(box, sheet.texts[b].box)) << sheet.texts[a].text << " | " << sheet.texts[b].text;
    }
  }
}

// The reference points into sheet.days, so the sheet must outlive it. A day that is absent fails
// the test but does not stop it: the first day's box is returned so that the caller still has
// something valid to read, which needs sheet.days not to be empty.
const Box& DayBox(const PlannerSheet& sheet, DayNumber day) {
  for (const auto& [each, box] : sheet.days) {
    if (each == day) return box;
  }
  ADD_FAILURE() << "no box for day " << day;
  return sheet.days.front().second;
}

// The pointers lead into sheet.texts and hold only while the sheet lives unchanged. The layout's
// own order is kept, not sorted here, so callers can check that order; headings, day numbers and
// "+N more" are left out by their role.
std::vector<const PlacedText*> Entries(const PlannerSheet& sheet, DayNumber day) {
  std::vector<const PlacedText*> entries;
  for (const PlacedText& text : sheet.texts) {
    if (text.role == TextRole::Entry && text.day == day) entries.push_back(&text);
  }
  return entries;
}

// Too long for one row of a day's column, with letters and signs that take more than one byte in
// UTF-8, so that wrapping and cutting are tried on more than plain ASCII.
const std::string kLong = "LUNCH WITH BOB AT THE CAF\u00C9 \u00A312 \u00BD PRICE THEN A WALK ALONG THE RIVER TO THE OLD BRIDGE";

// Mon 2027-01-04 .. Sun 2027-01-10; today (the fixture's) is outside it.
std::vector<PlannerEntry> WeekFixture() {
  // Days are counted from this Monday, and slots from 1 at 07:00 in quarter hours: slot 9 is 8
  // quarters later, 09:00, and slot 65 is 64 quarters later, 23:00. Monday + 9 is Wednesday the
  // 13th, just past the week.
  const DayNumber monday = Day("01-04-2027");
  return {
      {monday, 9, kLong},                          // 09:00, the next line taken: one row
      {monday, 10, "DENTIST"},                     // 09:15
      {monday, 12, kLong},                         // 09:45, room below: wrapped
      {static_cast<DayNumber>(monday + 3), 1, "\u2554\u2550\u2557 BOXED \u2502 IN"},
      {static_cast<DayNumber>(monday + 3), 2, "SECOND"},
      {static_cast<DayNumber>(monday + 5), 65, "LATE " + kLong},  // the last row: no room below
      {static_cast<DayNumber>(monday + 6), 13, "SUNDAY BRUNCH"},
      {static_cast<DayNumber>(monday + 9), 1, "NEXT WEEK: LEFT OUT"},
  };
}

TEST_F(VelcalTest, AWeeksTextsStayInTheirColumnsAndRowsAndNeverOverlap) {
  const DayNumber wednesday = Day("01-06-2027");
  // Wednesday is passed twice: once to choose the week and once as today, which is what makes its
  // heading inverse further down.
  const PlannerSheet sheet = LayWeek(WeekOf(wednesday), WeekFixture(), wednesday, kA4Wide, kA4High, PlannerFace());
  ASSERT_EQ(sheet.days.size(), 7u);
  ASSERT_EQ(sheet.slotRows.size(), 65u);
  ExpectNoTwoTextsOverlap(sheet);

  int entries = 0;
  for (const auto& [day, column] : sheet.days) {
    const std::vector<const PlacedText*> list = Entries(sheet, day);
    for (std::size_t at = 0; at < list.size(); ++at) {
      const PlacedText& entry = *list[at];
      SCOPED_TRACE(entry.text);
      ++entries;
      EXPECT_GE(entry.box.x, column.x);
      EXPECT_LE(entry.box.Right(), column.Right());
      // Slots count from 1 and slotRows from 0, hence the - 1. The tops must agree as doubles,
      // without the 0.01 allowed elsewhere.
      EXPECT_DOUBLE_EQ(entry.box.y, sheet.slotRows[entry.slot - 1].y) << "begins in its quarter hour's row";
      // An entry may grow down to the row of the day's next entry, or to the bottom margin if it
      // is the last. Monday's slot 9 must end where slot 10 begins, while slot 12 has the rest of
      // the column. This relies on the list being in slot order.
      const double limit = at + 1 < list.size() ? sheet.slotRows[list[at + 1]->slot - 1].y : sheet.height - kPlannerMargin;
      EXPECT_LE(entry.box.Bottom(), limit + 0.01) << "ends before the next appointment";
      // The box must be high enough for every line the entry is allowed; lineHeight is a factor of
      // the font size, so the product is in points.
      EXPECT_LE(entry.maxLines * entry.size * PlannerFace().lineHeight, entry.box.height + 0.01);
    }
  }
  // Three on Monday, two on Thursday and one each on Saturday and Sunday make 7 of the fixture's 8
  // entries.
  EXPECT_EQ(entries, 7) << "the next week's line left out";
  const std::vector<const PlacedText*> monday = Entries(sheet, Day("01-04-2027"));
  ASSERT_EQ(monday.size(), 3u);
  EXPECT_EQ(monday[0]->maxLines, 1) << "09:00 has only its own row";
  EXPECT_GT(monday[2]->maxLines, 1) << "09:45 wraps into the empty rows after it";

  const auto heading = std::find_if(sheet.texts.begin(), sheet.texts.end(),
                                    [](const PlacedText& text) { return text.role == TextRole::Heading; });
  ASSERT_NE(heading, sheet.texts.end());
  EXPECT_EQ(heading->text, "Week 1   4 \u2013 10 January 2027");
  const auto today = std::find_if(sheet.texts.begin(), sheet.texts.end(),
                                  [](const PlacedText& text) { return text.role == TextRole::DayHeading && text.inverse; });
  ASSERT_NE(today, sheet.texts.end());
  EXPECT_EQ(today->text, "Wed 6 Jan");
  const Box& saturday = DayBox(sheet, Day("01-09-2027"));
  EXPECT_TRUE(std::any_of(sheet.shades.begin(), sheet.shades.end(), [&](const Shade& shade) {
    // A shade is matched to Saturday by its left edge, which must equal the column's exactly; a
    // grey of 1 would be plain white and does not count.
    return shade.box.x == saturday.x && shade.grey < 1;
  })) << "the weekend is shaded";
}

TEST(PlannerWeeks, WeekNumbersAndHeadingsAcrossMonthsAndYears) {
  const struct {
    const char* date;
    // The numbers follow ISO 8601: a week belongs to the year that holds its Thursday. 3 January
    // 2027 is a Sunday whose Thursday was 31 December 2026, so it is still in week 53, while 29
    // December 2025 is a Monday whose Thursday is 1 January 2026, so it is in week 1.
    int week;
  } cases[] = {{"12-05-1994", 49}, {"01-04-2027", 1}, {"12-31-2026", 53}, {"01-03-2027", 53},
               {"01-01-2021", 53}, {"12-29-2025", 1}, {"06-15-2027", 24}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.date);
    EXPECT_EQ(WeekNumber(ParseDate(each.date)), each.week);
  }
  const DayNumber newYear = ParseDate("12-31-2026");
  // The heading must be the first text laid, as texts.front() is read here and below. A week
  // across two years names the year at both ends.
  const PlannerSheet sheet = LayWeek(WeekOf(newYear), {}, newYear, kA4Wide, kA4High, PlannerFace());
  EXPECT_EQ(sheet.texts.front().text, "Week 53   28 December 2026 \u2013 3 January 2027");
  const DayNumber monthEnd = ParseDate("02-01-2027");
  // Only the heading is read from here on, so there are no entries and today is simply 0. 1
  // February 2027 is a Monday and 31 January a Sunday, so the cases around them check that a week
  // touching the edge of a month names that month once.
  EXPECT_EQ(LayWeek(WeekOf(monthEnd), {}, 0, kA4Wide, kA4High, PlannerFace()).texts.front().text,
            "Week 5   1 \u2013 7 February 2027");
  EXPECT_EQ(LayWeek(WeekOf(ParseDate("01-29-2027")), {}, 0, kA4Wide, kA4High, PlannerFace()).texts.front().text,
            "Week 4   25 \u2013 31 January 2027");
  EXPECT_EQ(LayWeek(WeekOf(ParseDate("02-28-2027")), {}, 0, kA4Wide, kA4High, PlannerFace()).texts.front().text,
            "Week 8   22 \u2013 28 February 2027");
  EXPECT_EQ(LayWeek(WeekOf(ParseDate("03-02-2027")), {}, 0, kA4Wide, kA4High, PlannerFace()).texts.front().text,
            "Week 9   1 \u2013 7 March 2027");
  // A week across two months of one year names both months but the year only once.
  EXPECT_EQ(LayWeek(WeekOf(ParseDate("04-01-2027")), {}, 0, kA4Wide, kA4High, PlannerFace()).texts.front().text,
            "Week 13   29 March \u2013 4 April 2027");
}

TEST(PlannerMonths, ColumnsAreHeadedMondayToSunday) {
  const PlannerSheet sheet = LayMonth(MonthOf(Day("01-06-2027")), {}, Day("01-06-2027"), kA4Wide, kA4High, PlannerFace());
  std::vector<std::string> headings;
  for (const PlacedText& text : sheet.texts) {
    if (text.role == TextRole::DayHeading) headings.push_back(text.text);
  }
  // Comparing the whole list checks the order and also that there are exactly seven headings.
  EXPECT_EQ(headings, (std::vector<std::string>{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                                "Sunday"}));
}

TEST_F(VelcalTest, AMonthShowsEachDaysLinesInTimeOrderAndHowManyMore) {
  const DayNumber busy = Day("01-07-2027");
  std::vector<PlannerEntry> entries;
  // Gives 12 entries, slots 40, 37 and so on down to 7, added latest first so that the layout has
  // to sort them. Monday's two below are also added in reverse.
  for (int slot = 40; slot >= 5; slot -= 3) entries.push_back({busy, slot, "ITEM " + std::to_string(slot)});
  entries.push_back({Day("01-04-2027"), 12, kLong});
  entries.push_back({Day("01-04-2027"), 9, "DENTIST"});
  const PlannerSheet sheet = LayMonth(MonthOf(busy), entries, Day("01-01-2027"), kA4Wide, kA4High, PlannerFace());
  ExpectNoTwoTextsOverlap(sheet);
  // January's own days only: no boxes for the days of December or February that share its first
  // and last weeks.
  EXPECT_EQ(sheet.days.size(), 31u);

  const Box& cell = DayBox(sheet, busy);
  const std::vector<const PlacedText*> shown = Entries(sheet, busy);
  ASSERT_FALSE(shown.empty());
  // The strict comparison also catches an entry that is placed twice.
  for (std::size_t at = 1; at < shown.size(); ++at) EXPECT_LT(shown[at - 1]->slot, shown[at]->slot) << "in time order";
  for (const PlacedText* text : shown) {
    EXPECT_GE(text->box.x, cell.x);
    EXPECT_LE(text->box.Bottom(), cell.Bottom());
  }
  // In a month the time is written before the text: slot 7 is 6 quarter hours after 07:00, so
  // 08:30.
  EXPECT_EQ(shown.front()->text, "08:30 ITEM 7");
  const auto more = std::find_if(sheet.texts.begin(), sheet.texts.end(),
                                 [](const PlacedText& text) { return text.role == TextRole::More; });
  ASSERT_NE(more, sheet.texts.end());
  // Shown and hidden entries must add up to the 12 stored: if 5 fitted, the text would have to be
  // "+7 more".
  EXPECT_EQ(more->text, "+" + std::to_string(12 - shown.size()) + " more");
  EXPECT_LE(more->box.Bottom(), cell.Bottom());

  const std::vector<const PlacedText*> monday = Entries(sheet, Day("01-04-2027"));
  ASSERT_EQ(monday.size(), 2u) << "both fit: no \"more\"";
  EXPECT_EQ(monday[0]->text, "09:00 DENTIST");
  // In a month today is marked on the day's number, not on a heading as in a week.
  const auto today = std::find_if(sheet.texts.begin(), sheet.texts.end(),
                                  [](const PlacedText& text) { return text.role == TextRole::DayNumber && text.inverse; });
  ASSERT_NE(today, sheet.texts.end());
  EXPECT_EQ(today->text, "1");
}

// Each word of the page lies inside the box of the text it belongs to, and is
// one of that text's words (the last perhaps cut with an ellipsis).
void ExpectWordsInTheirBoxes(const PdfReading& pdf, const PlannerSheet& sheet) {
  const std::vector<WordBox> words = pdf.Words(1);
  ASSERT_FALSE(words.empty());
  for (std::size_t a = 0; a < words.size(); ++a) {
    const WordBox& word = words[a];
    SCOPED_TRACE(word.word);
    // The word's centre decides which text owns it, because its edges may stick out of the box
    // slightly; the edges are then checked against that owner with an allowance.
    const double cx = (word.xMin + word.xMax) / 2, cy = (word.yMin + word.yMax) / 2;
    const auto owner = std::find_if(sheet.texts.begin(), sheet.texts.end(), [&](const PlacedText& text) {
      return cx >= text.box.x && cx <= text.box.Right() && cy >= text.box.y && cy <= text.box.Bottom();
    });
    // Has to be fatal, since owner is dereferenced below. It ends only this helper, not the test
    // that called it.
    ASSERT_NE(owner, sheet.texts.end()) << "a word outside every box";
    constexpr double kInk = 1.0;  // a glyph's ink may reach past its advance a little
    EXPECT_GE(word.xMin, owner->box.x - kInk) << owner->text;
    EXPECT_LE(word.xMax, owner->box.Right() + kInk) << owner->text;
    EXPECT_GE(word.yMin, owner->box.y - kInk) << owner->text;
    EXPECT_LE(word.yMax, owner->box.Bottom() + kInk) << owner->text;
    std::string stem = word.word;
    const std::string ellipsis = "\u2026";
    // The ellipsis is three bytes in UTF-8 and is taken off before the search, so a word cut short
    // still matches as part of its text: "BRI…" is looked up as "BRI" and found in "BRIDGE".
    if (stem.size() >= ellipsis.size() && stem.compare(stem.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
      stem.resize(stem.size() - ellipsis.size());
    }
    EXPECT_NE(owner->text.find(stem), std::string::npos) << owner->text;
    for (std::size_t b = a + 1; b < words.size(); ++b) {
      // Overlap takes a corner with width and height, while the PDF's words come as minimum and
      // maximum, hence the subtractions.
      EXPECT_FALSE(Overlap({word.xMin, word.yMin, word.xMax - word.xMin, word.yMax - word.yMin},
                           {words[b].xMin, words[b].yMin, words[b].xMax - words[b].xMin, words[b].yMax - words[b].yMin}))
          << words[b].word;
    }
  }
}

class PlannerPrintTest : public VelcalTest {
 protected:
  void SetUp() override {
    VelcalTest::SetUp();
    for (const PlannerEntry& entry : WeekFixture()) {
      const ical::SlotTextResult bytes = ical::SlotTextFromUtf8(entry.text);
      Store(entry.day, static_cast<SlotIndex>(entry.slot), bytes.bytes);
      // Keeps each text as it reads after conversion to the book's bytes and back, not as the
      // fixture wrote it, so that a sheet laid from stored_ has the same texts as the one velcal
      // lays from the book.
      stored_.push_back({entry.day, entry.slot, ical::SlotTextToUtf8(bytes.bytes)});
    }
  }
  // The environment belongs to the whole process, so a paper size or printer left set would reach
  // later tests. TearDown also runs after a failed ASSERT.
  void TearDown() override {
    ::unsetenv("PAPERSIZE");
    ::unsetenv("VELTRANO_PRINTER");
  }
  std::vector<PlannerEntry> stored_;
};

TEST_F(PlannerPrintTest, TheWeeksPdfHoldsEachWordInsideItsBoxOnA4AndLetter) {
  for (const auto& [paper, wide, high] : {std::tuple{"a4", 842.0, 595.0}, std::tuple{"letter", 792.0, 612.0}}) {
    SCOPED_TRACE(paper);
    ::setenv("PAPERSIZE", paper, 1);
    const VelcalRun run = Velcal({"print", "--week", "2027-01-06", "--pdf", In("week.pdf")});
    ASSERT_EQ(run.status, 0) << run.err;
    const PdfReading pdf(veltrano::testing::ReadFileBytes(In("week.pdf")));
    EXPECT_EQ(pdf.Pages(), 1);
    // The cast to int matters: to_string of the double would give "842.000000" and never match
    // "842 x 595".
    EXPECT_NE(pdf.Info("Page size").find(std::to_string(static_cast<int>(wide)) + " x " +
                                         std::to_string(static_cast<int>(high))),
              std::string::npos)
        << pdf.Info("Page size");
    // The test lays the sheet again from the same day, entries, today and paper; the boxes mean
    // something for the printed page only while these agree with what velcal used.
    const PlannerSheet sheet = LayWeek(WeekOf(Day("01-06-2027")), stored_, now_.today, wide, high, PlannerFace());
    ExpectWordsInTheirBoxes(pdf, sheet);
    const PdfReading::Pixels page = pdf.Render(1);
    for (const PlacedText* entry : Entries(sheet, Day("01-04-2027"))) {
      // Finding the words does not prove they can be seen, so the rendered page is checked too.
      // Higher values are darker here: text must exceed 128, and the empty cell below must stay
      // under 40.
      EXPECT_GT(page.DarkestIn(entry->box.x, entry->box.y, entry->box.Right(), entry->box.Bottom()), 128)
          << "ink in the box of " << entry->text;
    }
    const Box& tuesday = DayBox(sheet, Day("01-05-2027"));
    // Tuesday has no entries in the fixture; row 20 is slot 21, 12:00. The insets of 4 and 2
    // points keep the cell's edges out of the sample.
    EXPECT_LT(page.DarkestIn(tuesday.x + 4, sheet.slotRows[20].y + 2, tuesday.Right() - 4, sheet.slotRows[20].Bottom() - 2), 40)
        << "an empty cell stays blank";
  }
}

TEST_F(PlannerPrintTest, TheMonthsPdfHoldsEachWordInsideItsBox) {
  ::setenv("PAPERSIZE", "a4", 1);
  const VelcalRun run = Velcal({"print", "--month", "2027-01-06", "--pdf", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  // rfind with position 0 looks only at the very start, so any text printed before the PDF would
  // fail here.
  ASSERT_EQ(run.out.rfind("%PDF-", 0), 0u) << "standard output holds the PDF";
  const PdfReading pdf(run.out);
  const PlannerSheet sheet = LayMonth(MonthOf(Day("01-06-2027")), stored_, now_.today, kA4Wide, kA4High, PlannerFace());
  ExpectWordsInTheirBoxes(pdf, sheet);
}

TEST_F(PlannerPrintTest, WithoutPdfThePlannerGoesToThePrinterAndBadRequestsAreRefused) {
  ::setenv("VELTRANO_PRINTER", In("printed").c_str(), 1);
  // Neither a date nor --pdf is given. A plain path in VELTRANO_PRINTER receives the PDF as a
  // file, while a value beginning with "|" is run as a command, whose failure must become velcal's
  // own.
  const VelcalRun run = Velcal({"print", "--week"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(veltrano::testing::ReadFileBytes(In("printed")).rfind("%PDF-", 0), 0u);

  ::setenv("VELTRANO_PRINTER", "|exit 3", 1);
  EXPECT_EQ(Velcal({"print", "--month"}).status, kExitError) << "a printer fault is an error";
  // In turn: no period, both periods, two dates, a day that does not exist, and an option that
  // print does not take.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"print"}, {"print", "--week", "--month"}, {"print", "--week", "tomorrow", "today"},
        {"print", "--week", "2027-02-30"}, {"print", "--week", "--json"}}) {
    SCOPED_TRACE(refused.back());
    EXPECT_EQ(Velcal(refused).status, kExitError);
  }
  // The exact messages are compared because the status alone is the same as for the printer fault
  // above.
  EXPECT_EQ(Velcal({"print", "--week", "--month"}).err, "velcal: print takes only one of --week and --month\n");
  EXPECT_EQ(Velcal({"print"}).err, "velcal: print needs one of --week and --month\n");
}

}  // namespace
}  // namespace veltrano::velcal::testing
