// The full-screen examples of veltrano(1) and of the README's printing
// section, run as written: each line goes to sh in a terminal, in a home of
// its own whose book ~/appointments holds an appointment today (the profile's
// VELTRANO_DATA names it), veltrano found on PATH, lp talking to a CUPS
// daemon of the test's own with the queues the examples name. A line that
// prints prints the day's full schedule there; a line this test does not
// know how to check fails it, so that no example goes untried.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/cups_daemon.h"
#include "tests/e2e/day_file_helpers.h"
#include "tests/e2e/pinned_today.h"
#include "tests/e2e/vterm_harness.h"
#include "tests/support/pdf_reading.h"

namespace veltrano::e2e {
namespace {

constexpr const char* kAppointment = "DENTIST AT NINE";

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// As man shows them: the escapes the pages use for dashes and quotes.
std::string Unescaped(std::string line) {
  static const std::vector<std::pair<std::string, std::string>> escapes = {
      {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""}, {"\\%", ""}, {"\\e", "\\"}};
  for (const auto& [escape, shown] : escapes) {
    for (std::size_t at; (at = line.find(escape)) != std::string::npos;) line.replace(at, escape.size(), shown);
  }
  return line;
}

// The lines between .EX and .EE in the page's EXAMPLES section that start veltrano.
std::vector<std::string> PageExamples(const std::filesystem::path& page) {
  std::istringstream text(FileText(page));
  std::vector<std::string> lines;
  bool inExamples = false;
  bool inBlock = false;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      inExamples = line == ".SH EXAMPLES";
    } else if (inExamples && line.rfind(".EX", 0) == 0) {
      inBlock = true;
    } else if (inExamples && line.rfind(".EE", 0) == 0) {
      inBlock = false;
    } else if (inBlock && line.rfind("veltrano ", 0) == 0) {
      lines.push_back(Unescaped(line));
    }
  }
  return lines;
}

// The README's block after `<!-- example: NAME -->`, without its indent.
std::vector<std::string> ReadmeExample(const std::filesystem::path& readme, const std::string& name) {
  std::istringstream text(FileText(readme));
  std::vector<std::string> lines;
  bool found = false;
  for (std::string line; std::getline(text, line);) {
    if (line == "<!-- example: " + name + " -->") {
      found = true;
    } else if (found && line.rfind("    ", 0) == 0) {
      lines.push_back(line.substr(4));
    } else if (found && !lines.empty() && line.find_first_not_of(' ') != std::string::npos) {
      break;
    }
  }
  return lines;
}

// The lines of a PDF's first page, as read back.
std::string PdfText(const std::string& pdf) {
  std::string text;
  for (const std::string& line : testing::PdfReading(pdf).PageLines(1)) text += line + "\n";
  return text;
}

class ManualExamplesE2eTest : public PinnedTodayE2eTest {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = cups_.Start()) GTEST_SKIP() << "no print spooler here: " << *why;
    std::filesystem::create_directories(Book());
    WriteFileBytes(Book() / "vl.dat", RecordBytes(MakeRecord(5453, kAppointment)));
  }

  std::filesystem::path Home() const { return directory_; }
  std::filesystem::path Book() const { return directory_ / "appointments"; }

  // sh -c LINE in a terminal at home, as typed at a prompt; unless the line
  // names the book itself, the profile's VELTRANO_DATA does.
  LaunchOptions AtThePrompt(const std::string& line) const {
    LaunchOptions options = Through({"faketime", kPinnedClock}, ProgramIn(Home(), "sh", {"-c", line}));
    const std::string programs = std::filesystem::path(VELTRANO_BINARY).parent_path().string();
    options.environment = {{"HOME", Home().string()},
                           {"PATH", programs + ":/usr/bin:/bin"},
                           {"CUPS_SERVER", cups_.Server()}};
    if (line.find("--data") == std::string::npos) options.environment.emplace_back("VELTRANO_DATA", Book().string());
    return options;
  }

  // Where a line's report goes, from what it names; empty when it prints nothing.
  std::optional<std::filesystem::path> Destination(const std::string& line) {
    static const std::regex queue(R"(\|lp -d ([A-Za-z]+))");
    static const std::regex homeFile(R"(--printer=\$HOME/([^ ]+))");
    std::smatch match;
    if (std::regex_search(line, match, queue)) return cups_.AddFileQueue(match[1]);
    if (std::regex_search(line, match, homeFile)) return Home() / match[1].str();
    return std::nullopt;
  }

  // Runs `line`, prints the full schedule when it names a printer, and checks it arrived.
  void RunExample(std::string line) {
    SCOPED_TRACE(line);
    const bool setsPrinter = line.rfind("export VELTRANO_PRINTER=", 0) == 0;
    const bool startsVeltrano = line.rfind("veltrano ", 0) == 0;
    ASSERT_TRUE(setsPrinter || startsVeltrano) << "an example this test does not know how to run";
    const std::optional<std::filesystem::path> destination = Destination(line);
    if (destination) std::filesystem::remove(*destination);  // an earlier example's report
    ASSERT_TRUE(destination || line.find("printer") == std::string::npos)
        << "a printer this test does not know how to check";
    if (setsPrinter) line += "; veltrano";
    TerminalSession session(AtThePrompt(line));
    ASSERT_NO_FATAL_FAILURE(PassTitleToToday(session));
    ASSERT_TRUE(session.ExpectText(kAppointment)) << "the book of ~/appointments is shown";
    if (destination) {
      session.Press(FunctionKey(1));
      ASSERT_TRUE(session.ExpectText("[F]ull Schedule"));
      session.Type("F");
      ASSERT_TRUE(session.Expect([&] { return OnTheMainScreenOnToday(session); }, "the main screen after printing"));
      EXPECT_TRUE(Holds(*destination)) << *destination;
      EXPECT_FALSE(session.ScreenContains("Fault")) << session.ScreenText();
    }
    EXPECT_EQ(QuitWithF10(session), 0);
  }

  // The file holds the full schedule of today with its appointment (as text or
  // as a PDF), once the spooler has written it (a job finishes a moment after lp returns).
  ::testing::AssertionResult Holds(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string held;
    while (std::chrono::steady_clock::now() < deadline) {
      held = FileText(file);
      if (held.rfind("%PDF-", 0) == 0) held = PdfText(held);  // what a spooler command is sent
      if (held.find(std::string("Appointment Schedule for ") + kPinnedTodayText) != std::string::npos && held.find(kAppointment) != std::string::npos)
        return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "it holds:\n" << held << "\nthe spooler's log:\n" << cups_.ErrorLog();
  }

  CupsDaemon cups_;
};

TEST_F(ManualExamplesE2eTest, VeltranoPageExamplesRunAsWritten) {
  const std::vector<std::string> lines = PageExamples(std::filesystem::path(VELTRANO_SOURCE_DIR) / "man/veltrano.1.in");
  ASSERT_FALSE(lines.empty()) << "veltrano(1) has no examples that start veltrano";
  for (const std::string& line : lines) ASSERT_NO_FATAL_FAILURE(RunExample(line));
}

TEST_F(ManualExamplesE2eTest, ReadmePrintingExamplesRunAsWritten) {
  const std::vector<std::string> lines = ReadmeExample(std::filesystem::path(VELTRANO_SOURCE_DIR) / "README.md", "printing");
  ASSERT_FALSE(lines.empty()) << "the README has no printing example";
  for (const std::string& line : lines) ASSERT_NO_FATAL_FAILURE(RunExample(line));
}

}  // namespace
}  // namespace veltrano::e2e
