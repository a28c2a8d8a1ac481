// A print job in its other forms: UTF-8 text (CR LF and form feeds kept,
// every other byte its screen glyph), its pages, and the PDF a spooler is
// sent, read back with poppler's tools: the day report's lines come back line
// for line, with box drawing, accents, the pound sign and the half, on A4 and
// on Letter, one sheet per report page.
#include "printing/job_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/schedule_report.h"
#include "tests/support/pdf_reading.h"

namespace veltrano {
namespace {

using testing::PdfReading;

// CP437: 0x82 é, 0x9C £, 0xAB ½, 0x81 ü, 0xC9 ╔, 0xCD ═, 0xBB ╗, 0xB3 │, 0xC4 ─.
DayRecord FixtureDay() {
  DayRecord day = DayRecord::Blank();
  day.SetDay(5453);
  day.At(1).Assign("CAF\x82 WITH M\x81LLER \x9C" "12\xAB");
  day.At(2).Assign("\xC9\xCD\xCD\xCD\xBB BOXED \xB3 \xC4\xC4");
  day.At(3).Assign("      INDENTED");
  day.At(65).Assign(std::string(kSlotWidth, 'Z'));
  return day;
}

std::vector<std::string> ReportLinesAsUtf8(const std::string& report) {
  std::vector<std::string> lines;
  const std::string text = JobAsText(report);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = text.substr(start, end - start);
    if (line == "\f") break;  // the page's end
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST(JobFormats, TextIsUtf8WithLineEndsAndFormFeedsKept) {
  EXPECT_EQ(JobAsText("CAF\x82 \x9C" "1\xAB \xC9\xCD\xBB\r\n\f\r\n"), "CAF\u00E9 \u00A31\u00BD \u2554\u2550\u2557\r\n\f\r\n");
  EXPECT_EQ(JobAsText(std::string("A\0B\tC", 5)), "A B\u25CBC") << "no control but the three reaches the printer";
}

TEST(JobFormats, PagesEndAtFormFeedsAndNothingFollowsTheLast) {
  using Pages = std::vector<TextPage>;
  const struct {
    const char* job;
    Pages pages;
  } cases[] = {
      {"A\r\nB\r\n\f\r\n", Pages{{"A", "B"}}},
      {"A\r\n\fB\r\n", Pages{{"A"}, {"B"}}},
      {"A\r\n\f\r\n\f\r\nB", Pages{{"A"}, {""}, {"", "B"}}},
      {"\r\n\r\nX  \r\n", Pages{{"", "", "X  "}}},
      {"", Pages{{}}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.job);
    EXPECT_EQ(JobPages(each.job), each.pages);
  }
}

TEST(JobFormats, TheReportsPdfReadsBackLineForLineOnA4AndLetter) {
  for (const char* paper : {"a4", "letter"}) {
    SCOPED_TRACE(paper);
    for (const ReportKind kind : {ReportKind::FullSchedule, ReportKind::AppointmentsOnly}) {
      const std::string report = ScheduleReport(FixtureDay(), "MON  Dec. 05, 1994", kind);
      const PdfReading pdf(JobAsPdf(report, *PaperSizeNamed(paper)));
      EXPECT_EQ(pdf.Pages(), 1);
      EXPECT_EQ(pdf.PageLines(1), ReportLinesAsUtf8(report));
      EXPECT_NE(pdf.Info("Page size").find(paper == std::string("a4") ? "595 x 842" : "612 x 792"), std::string::npos)
          << pdf.Info("Page size");
    }
  }
}

TEST(JobFormats, EachReportPageIsASheetAndALongPageGoesOnToTheNext) {
  std::string job;
  for (int line = 1; line <= kTextPageLines + 3; ++line) job += "LINE " + std::to_string(line) + "\r\n";
  job += "\f\r\nSECOND REPORT\r\n\f\r\n";
  const PdfReading pdf(JobAsPdf(job, *PaperSizeNamed("a4")));
  ASSERT_EQ(pdf.Pages(), 3);
  EXPECT_EQ(pdf.PageLines(1).back(), "LINE " + std::to_string(kTextPageLines));
  EXPECT_EQ(pdf.PageLines(2).front(), "LINE " + std::to_string(kTextPageLines + 1));
  EXPECT_EQ(pdf.PageLines(3), std::vector<std::string>{"SECOND REPORT"});
}

}  // namespace
}  // namespace veltrano
