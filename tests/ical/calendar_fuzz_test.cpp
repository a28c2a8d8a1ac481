// A mutation loop over the calendar reader: calendars from fuzz_seeds/ (the
// seeds kept, among them every input a run found at fault) cut, spliced,
// flipped and fed lines that cost (rules every second, deep nesting, long
// values). Whatever comes in, the reader either refuses it as no calendar or
// reads it; it never throws anything else, never prints, never lets a
// control byte into a note, and reads a text given a few bytes at a time as
// it reads it whole. A run is bounded by a count of inputs; for a long
// run set VELTRANO_FUZZ_SECONDS (and VELTRANO_FUZZ_SEED to repeat one), best
// in a build with -fsanitize=address,undefined. The input being read is kept
// in VELTRANO_FUZZ_INPUT, if set, so that a crash leaves it behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ical/calendar_reader.h"
#include "tests/ical/piece_source.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/stream_text.h"

namespace veltrano::ical {
namespace {

namespace fs = std::filesystem;

const char* const kCostlyLines[] = {
    "BEGIN:VEVENT", "END:VEVENT", "BEGIN:VCALENDAR", "END:VCALENDAR", "BEGIN:VALARM", "END:VALARM",
    "BEGIN:VTIMEZONE", "END:VTIMEZONE", "RRULE:FREQ=SECONDLY", "RRULE:FREQ=MINUTELY;BYSECOND=0,30",
    "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "RRULE:FREQ=DAILY;COUNT=100000", "EXDATE:20270105T080000Z",
    "RDATE;VALUE=PERIOD:20270109T100000Z/PT1H", "RECURRENCE-ID:20270111T090000", "DTSTART;TZID=\"a:b\":20270105T090000",
    "DTSTART;VALUE=DATE:20270105", "SEQUENCE:99999999999999999999", "SUMMARY:\x1b[2J\x07", " folded on",
    "X-\xff\xfe:bad bytes", "UID:", "TZID:Europe/Berlin", "TZOFFSETFROM:+0100", "METHOD:REPLY", "\xEF\xBB\xBF",
};

class Mutator {
 public:
  explicit Mutator(unsigned seed) : random_(seed) {}

  std::string Mutate(std::string text) {
    const int rounds = 1 + Below(4);
    for (int i = 0; i < rounds; ++i) {
      switch (Below(6)) {
        case 0: text = InsertLine(text, kCostlyLines[Below(std::size(kCostlyLines))]); break;
        case 1: if (!text.empty()) text[Below(text.size())] = static_cast<char>(Below(256)); break;
        case 2: text = text.substr(0, Below(text.size() + 1)); break;
        case 3: text = DropLine(text); break;
        case 4: text = Splice(text); break;
        default: text = InsertLine(text, std::string(Below(2) ? 70'000 : 300, 'x')); break;
      }
    }
    return text;
  }

 private:
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::size_t LineStart(const std::string& text) {
    const std::size_t at = Below(text.size() + 1);
    const std::size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    return start == std::string::npos || at == 0 ? 0 : start + 1;
  }

  std::string InsertLine(const std::string& text, const std::string& line) {
    const std::size_t at = LineStart(text);
    const bool repeat = line.size() < 100 && Below(8) == 0;  // a long line once: inputs stay small
    const int copies = repeat ? 1 + static_cast<int>(Below(2000)) : 1;
    std::string lines;
    for (int i = 0; i < copies; ++i) lines += line + "\r\n";
    return text.substr(0, at) + lines + text.substr(at);
  }

  std::string DropLine(const std::string& text) {
    const std::size_t at = LineStart(text);
    const std::size_t end = text.find('\n', at);
    return text.substr(0, at) + (end == std::string::npos ? "" : text.substr(end + 1));
  }

  // A stretch of the text repeated somewhere else in it.
  std::string Splice(const std::string& text) {
    const std::size_t from = Below(text.size() + 1);
    const std::size_t length = Below(std::min<std::size_t>(text.size() - from, 4096) + 1);
    const std::size_t at = Below(text.size() + 1);
    return text.substr(0, at) + text.substr(from, length) + text.substr(at);
  }

  std::mt19937 random_;
};

// What a reading came to, to compare the two ways of reading one text.
std::string Outcome(const std::function<CalendarReading()>& read) {
  try {
    const CalendarReading reading = read();
    std::string outcome = std::to_string(reading.events.size()) + " events";
    for (const ReadNote& note : reading.notes) outcome += "\n" + std::to_string(note.line) + ": " + note.text;
    return outcome;
  } catch (const CalendarParseError& refused) {
    return "refused at line " + std::to_string(refused.line()) + ": " + refused.what();
  }
}

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const auto& entry : fs::directory_iterator(fs::path(__FILE__).parent_path() / "fuzz_seeds")) {
    seeds.push_back(veltrano::testing::ReadFileBytes(entry.path()));
  }
  return seeds;
}

long EnvNumber(const char* name, long otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : otherwise;
}

bool HoldsControl(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

TEST(CalendarFuzz, MutatedCalendarsAreReadOrRefusedAndNothingElse) {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  const std::vector<std::string> seeds = Seeds();
  ASSERT_FALSE(seeds.empty());
  const long seconds = EnvNumber("VELTRANO_FUZZ_SECONDS", 0);
  const auto seed = static_cast<unsigned>(EnvNumber("VELTRANO_FUZZ_SEED", 20270103));
  const char* keep = std::getenv("VELTRANO_FUZZ_INPUT");
  std::printf("fuzz seed %u\n", seed);
  Mutator mutator(seed);
  const ExpansionWindow window{ParseDate("01-01-2027"), ParseDate("12-31-2027")};
  const OccurrenceBudget budget{500, 2000};  // every path of the budget, quickly

  std::fflush(stderr);
  std::FILE* captured = std::tmpfile();
  const int saved = ::dup(2);
  ::dup2(::fileno(captured), 2);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long inputs = 0, read = 0;
  for (; seconds > 0 ? std::chrono::steady_clock::now() < end : inputs < 1500; ++inputs) {
    std::string input = seeds[static_cast<std::size_t>(inputs) % seeds.size()];
    for (int generations = 1 + inputs % 3; generations > 0; --generations) input = mutator.Mutate(input);
    if (keep != nullptr) veltrano::testing::WriteFileBytes(keep, input);
    if (inputs % 4 == 0) {
      PieceSource pieces(input, 7);
      ASSERT_EQ(Outcome([&] { return ReadCalendar(pieces, window, budget); }),
                Outcome([&] { return ReadCalendar(input, window, budget); }))
          << "input " << inputs << " read a piece at a time";
    }
    try {
      const CalendarReading reading = ReadCalendar(input, window, budget);
      ++read;
      for (const ReadNote& note : reading.notes) ASSERT_FALSE(HoldsControl(note.text)) << note.text;
    } catch (const CalendarParseError& refused) {
      ASSERT_FALSE(HoldsControl(refused.what())) << refused.what();
    } catch (const std::exception& other) {
      ::dup2(saved, 2);
      FAIL() << "input " << inputs << " threw " << other.what();
    }
  }
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_EQ(veltrano::testing::DrainedText(captured), "") << "libical printed";
  EXPECT_GT(read, inputs / 10) << "the mutations still leave calendars to read";
  std::printf("%ld inputs, %ld read\n", inputs, read);
}

}  // namespace
}  // namespace veltrano::ical
