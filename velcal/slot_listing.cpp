// Slot listings. The template is read brace by brace; every field is looked
// up in one table, so a new field is one more row.
#include "velcal/slot_listing.h"

#include <cstdio>

#include "ical/slot_text.h"
#include "store/slot_times.h"
#include "text/quoted_input.h"
#include "velcal/agenda_output.h"
#include "velcal/time_until.h"

namespace veltrano::velcal {
namespace {

// One row of the template table. `value` is a plain function pointer, so a row's lambda can't
// capture: what it prints must come from the slot and the `now` passed in.
struct Field {
  std::string_view name;
  std::string (*value)(const FilledSlot&, const LocalNow&);
};

const Field kFields[] = {
    {"date", [](const FilledSlot& s, const LocalNow&) { return IsoDate(s.day); }},
    {"time", [](const FilledSlot& s, const LocalNow&) { return SlotClockText(s.slot); }},
    {"text", [](const FilledSlot& s, const LocalNow&) { return ical::SlotTextToUtf8(s.text.View()); }},
    {"weekday", [](const FilledSlot& s, const LocalNow&) { return WeekdayName(WeekdayOf(s.day)); }},
    {"until", UntilText},
};

// The match is exact, case and blanks included, so "{Date}", "{ date}" and "{}" all give nullptr,
// which FormattedSlot refuses.
const Field* FindField(std::string_view name) {
  for (const Field& field : kFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Never returns, which is why FormattedSlot can use `close` and `field` right after their checks.
[[noreturn]] void RefuseFormat(const std::string& why) {
  throw CommandError("--format: " + why + " (fields: {date} {time} {text} {weekday} {until}; {{ and }} for braces)");
}

}  // namespace

std::string FormattedSlot(std::string_view format, const FilledSlot& slot, const LocalNow& now) {
  std::string line;
  for (std::size_t at = 0; at < format.size(); ++at) {
    const char c = format[at];
    // Doubled braces are tested first, reading left to right: "{{{time}}}" gives "{", the time,
    // then "}". The bound keeps a brace ending the template from looking past it.
    if ((c == '{' || c == '}') && at + 1 < format.size() && format[at + 1] == c) {
      line += c;
      ++at;
    } else if (c == '{') {
      const std::size_t close = format.find('}', at);
      if (close == std::string_view::npos) RefuseFormat("a '{' without its '}'");
      const std::string_view name = format.substr(at + 1, close - at - 1);
      const Field* field = FindField(name);
      if (field == nullptr) RefuseFormat("no field " + Quoted("{" + std::string(name) + "}"));
      line += field->value(slot, now);
      // Left on the closing brace; the loop's ++at steps over it, so it isn't taken for a lone
      // one.
      at = close;
    } else if (c == '}') {
      RefuseFormat("a '}' without its '{'");
    } else {
      line += c;
    }
  }
  return line;
}

void PrintSlots(const Invocation& invocation, const std::vector<FilledSlot>& slots, Until until) {
  const LocalNow& now = invocation.now;
  // JSON wins over a template, which is then not even checked.
  if (invocation.options.Has("json")) {
    PrintAgendaJson(invocation.out, slots, until == Until::Shown ? &now : nullptr);
    return;
  }
  const std::optional<std::string> format = invocation.options.Value("format");
  // A trial run on a blank slot, its result dropped: a bad template throws even when `slots` is
  // empty.
  if (format) FormattedSlot(*format, {now.today, 1, Slot{}}, now);  // refused before any line
  for (const FilledSlot& slot : slots) {
    std::string line;
    if (format) {
      line = FormattedSlot(*format, slot, now);
    } else {
      line = AgendaLine(slot.day, slot.slot, ical::SlotTextToUtf8(slot.text.View()));
      // `until` doesn't touch template lines; there only {until} shows it.
      if (until == Until::Shown) line.append(1, '\t').append(UntilText(slot, now));
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), invocation.out);
  }
}

}  // namespace veltrano::velcal
