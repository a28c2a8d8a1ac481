// Reading calendars that are built to cost: an event with 1,000 rules that
// repeat every second (it must end, over a year's window, well within a
// second, skipped with a note), against a file of ordinary events of the same
// size; and one SUMMARY of 1, 3 and 10 MB, against libical's own parse of
// the whole text (which slows with the square of a line's length). Each
// reports the bytes it reads (all in memory: the calendar's own size).
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "calendar/day_numbers.h"
#include "ical/calendar_reader.h"

namespace veltrano::bench {
namespace {

const ical::ExpansionWindow kYear{ParseDate("01-01-2027"), ParseDate("01-01-2028")};

std::string Calendar(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string Event(const std::string& uid, const std::string& more) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270105T090000\r\n" + more +
         "END:VEVENT\r\n";
}

const std::string& SecondlyRules() {
  static const std::string text = [] {
    std::string rules;
    for (int i = 0; i < 1000; ++i) rules += "RRULE:FREQ=SECONDLY\r\n";
    return Calendar(Event("tick", rules + "SUMMARY:tick\r\n"));
  }();
  return text;
}

// Ordinary one-off events, as many as make the same number of bytes.
const std::string& PlainEventsOfTheSameSize() {
  static const std::string text = [] {
    std::string events;
    for (int i = 0; events.size() < SecondlyRules().size(); ++i) {
      events += Event("plain" + std::to_string(i), "SUMMARY:meeting " + std::to_string(i) + "\r\n");
    }
    return Calendar(events);
  }();
  return text;
}

std::string LongSummary(std::int64_t megabytes) {
  return Calendar(Event("long", "SUMMARY:" + std::string(static_cast<std::size_t>(megabytes) << 20, 'x') + "\r\n"));
}

void ZoneOnce() {
  static const bool set = [] {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    return true;
  }();
  (void)set;
}

void ReadEach(benchmark::State& state, const std::string& text) {
  ZoneOnce();
  std::size_t notes = 0;
  for (auto _ : state) {
    const ical::CalendarReading reading = ical::ReadCalendar(text, kYear);
    notes = reading.notes.size();
    benchmark::DoNotOptimize(reading.events.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes_read"] = static_cast<double>(text.size());
  state.counters["notes"] = static_cast<double>(notes);
}

void BM_ReadThousandSecondlyRules(benchmark::State& state) { ReadEach(state, SecondlyRules()); }
BENCHMARK(BM_ReadThousandSecondlyRules)->Unit(benchmark::kMillisecond);

void BM_ReadPlainEventsOfTheSameSize(benchmark::State& state) { ReadEach(state, PlainEventsOfTheSameSize()); }
BENCHMARK(BM_ReadPlainEventsOfTheSameSize)->Unit(benchmark::kMillisecond);

void BM_ReadLongSummary(benchmark::State& state) { ReadEach(state, LongSummary(state.range(0))); }
BENCHMARK(BM_ReadLongSummary)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

// The whole text through libical's parser at once, as velcal read it before.
void BM_LibicalParseLongSummary(benchmark::State& state) {
  const std::string text = LongSummary(state.range(0));
  for (auto _ : state) {
    icalcomponent* root = icalparser_parse_string(text.c_str());
    benchmark::DoNotOptimize(root);
    icalcomponent_free(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes_read"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LibicalParseLongSummary)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrano::bench
