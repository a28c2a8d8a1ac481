// Agenda lines and JSON. The texts hold no control characters (the code page's
// low bytes are pictures), but the JSON writer escapes them anyway, so its
// output stays valid whatever a slot holds.
#include "velcal/agenda_output.h"

#include <cstdio>

#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "velcal/time_until.h"

namespace veltrano::velcal {
// Bytes from 0x80 up pass unchanged, so the result is UTF-8 only if `text` is.
std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Six characters and the NUL fit in the eight bytes. The unsigned comparison above keeps
      // UTF-8 bytes, negative where char is signed, out of this branch.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// The line comes without its newline, which the caller adds.
std::string AgendaLine(DayNumber day, SlotIndex slot, std::string_view utf8Text) {
  std::string line = IsoDate(day);
  line.append(1, '\t').append(SlotClockText(slot)).append(1, '\t').append(utf8Text);
  return line;
}

void PrintAgendaLines(std::FILE* out, const std::vector<FilledSlot>& slots) {
  for (const FilledSlot& slot : slots) {
    const std::string line =
        AgendaLine(slot.day, slot.slot, ical::SlotTextToUtf8(slot.text.View())) + "\n";
    // Written by length, so a NUL in the text would not end the line early.
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

// The whole array is built in memory and written with one call. An empty list still prints a valid
// array, "[]".
void PrintAgendaJson(std::FILE* out, const std::vector<FilledSlot>& slots, const LocalNow* now) {
  std::string json = "[";
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const FilledSlot& slot = slots[i];
    // The comma goes in front of every object but the first, so none trails the last.
    json += i == 0 ? "\n  " : ",\n  ";
    json += "{\"date\": " + JsonString(IsoDate(slot.day)) +
            ", \"time\": " + JsonString(SlotClockText(slot.slot)) +
            ", \"text\": " + JsonString(ical::SlotTextToUtf8(slot.text.View()));
    // Without `now` the key is left out altogether, not written empty.
    if (now != nullptr) json += ", \"until\": " + JsonString(UntilText(slot, *now));
    json += "}";
  }
  json += slots.empty() ? "]\n" : "\n]\n";
  std::fwrite(json.data(), 1, json.size(), out);
}

}  // namespace veltrano::velcal

namespace veltrano::velcal {

// Walks the range rather than the map, so a day missing from `counts` is printed with 0 and a day
// outside the range is ignored: days 10 to 12 with only 11 counted as 3 give 0, 3, 0.
void PrintDayCountsJson(std::FILE* out, const DayRange& range, const std::map<DayNumber, int>& counts) {
  std::string json = "[";
  for (int day = range.first; day <= range.last; ++day) {
    const auto found = counts.find(static_cast<DayNumber>(day));
    json += day == range.first ? "\n  " : ",\n  ";
    json += "{\"date\": " + JsonString(IsoDate(static_cast<DayNumber>(day))) +
            ", \"weekday\": " + JsonString(WeekdayName(WeekdayOf(day))) +
            ", \"count\": " + std::to_string(found == counts.end() ? 0 : found->second) + "}";
  }
  // A range whose last day lies before its first skips the loop and prints "[]".
  json += range.last < range.first ? "]\n" : "\n]\n";
  std::fwrite(json.data(), 1, json.size(), out);
}

}  // namespace veltrano::velcal
