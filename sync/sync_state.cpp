// The state file as text: small, readable, checked field by field on reading.
#include "sync/sync_state.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include "store/fnv1a_hash.h"
#include "text/quoted_input.h"
#include "text/whole_number.h"

namespace veltrano::sync {
namespace {

// Turns a SyncState into lines of tab-separated fields and back. FormatSyncState writes the
// header, the directory line, the events and then the notes; ParseSyncState walks the lines by
// number, hands each to ParseEvent or ParseNote, and has EventsSeen check the events against one
// another. A line that does not fit throws SyncStateError, so the caller gets a whole state or
// none. Writing and reading share the tables kFlags and kKeptNotes, so a letter or word is changed
// for both at once.
constexpr std::string_view kHeader = "velcal-sync 1";
constexpr std::string_view kDirectory = "directory\t";

// Zero-padded to 16 digits, so 255 gives 00000000000000ff; ParseEvent reads it back in base 16.
std::string Hex(std::uint64_t value) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Empty fields are kept: two tabs in a row give an empty field between them, and an empty line
// gives one empty field. The views point into `line`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A file name in the vdir itself: no way up or out of it.
bool PlainFileName(std::string_view name) {
  return !name.empty() && name.find('/') == name.npos && name != "." && name != ".." &&
         name.find('\0') == name.npos;
}

// The order here is the order of writing. WithFlags refuses a letter that is not in this table, so
// dropping or renaming one makes state files that hold it read as damaged.
constexpr struct {
  char letter;
  bool SyncedEvent::*flag;
} kFlags[] = {{'s', &SyncedEvent::sent}, {'r', &SyncedEvent::occurrence}, {'x', &SyncedEvent::leftOut}};

// An event both sent and an occurrence gives "sr"; "-" stands for no flags, so the field is never
// empty.
std::string FlagsText(const SyncedEvent& event) {
  std::string text;
  for (const auto& [letter, flag] : kFlags)
    if (event.*flag) text += letter;
  return text.empty() ? "-" : text;
}

// `event` with the flags `text` gives; nothing when the field is damaged.
std::optional<SyncedEvent> WithFlags(std::string_view text, SyncedEvent event) {
  if (text == "-") return event;
  for (const char c : text) {
    const auto* known = std::find_if(std::begin(kFlags), std::end(kFlags), [c](const auto& f) { return f.letter == c; });
    // A flag already set means a repeated letter, so "ss" is refused like an unknown letter. This
    // needs `event` to come in with its flags unset.
    if (known == std::end(kFlags) || event.*(known->flag)) return std::nullopt;
    event.*(known->flag) = true;
  }
  // Only an occurrence can be left out: "rx" passes, "x" or "sx" does not.
  if (text.empty() || (event.leftOut && !event.occurrence)) return std::nullopt;
  return event;
}

SyncedEvent ParseEvent(std::string_view line, int number) {
  const auto damaged = [number] { return SyncStateError("line " + std::to_string(number) + " is damaged"); };
  const auto fields = Fields(line);
  if (fields.size() != 7 || fields[0].empty() || !PlainFileName(fields[1])) throw damaged();
  const std::optional<int> day = WholeNumber<int>(fields[2]);
  const std::optional<SlotIndex> slot = WholeNumber<SlotIndex>(fields[3]);
  const std::optional<std::uint64_t> slotHash = WholeNumber<std::uint64_t>(fields[4], 16);
  const std::optional<std::uint64_t> fileHash = WholeNumber<std::uint64_t>(fields[5], 16);
  // The day is read as an int and checked here, before it is cast to DayNumber below. Slots count
  // from 1 to kSlotCount.
  if (!day || !IsBookDay(*day) || !slot || *slot < 1 || *slot > kSlotCount || !slotHash || !fileHash) throw damaged();
  std::optional<SyncedEvent> event = WithFlags(fields[6], {.uid = std::string(fields[0]),
                                                           .file = std::string(fields[1]),
                                                           .day = static_cast<DayNumber>(*day),
                                                           .slot = *slot,
                                                           .slotHash = *slotHash,
                                                           .fileHash = *fileHash});
  if (!event) throw damaged();
  return std::move(*event);
}

// The kinds of note a state keeps, by the word its line gives.
constexpr struct {
  NoteKind kind;
  std::string_view word;
} kKeptNotes[] = {{NoteKind::Conflict, "conflict"}, {NoteKind::Joined, "joined"}};

// Tabs and line breaks separate fields and lines, so they may not appear raw in a note. The
// backslash is doubled so that a backslash followed by an n in the text does not come back as a
// line break.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps to the character after the backslash; a backslash that ends the text has none and is
    // damage.
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') out += '\\';
    else if (text[i] == 't') out += '\t';
    else if (text[i] == 'n') out += '\n';
    else return std::nullopt;
  }
  return out;
}

std::string NoteLine(const SyncNote& note) {
  // The leading tab marks the line as a note and gives ParseNote an empty first field, so it
  // counts three fields, not two.
  for (const auto& [kind, word] : kKeptNotes)
    if (kind == note.kind) return "\t" + std::string(word) + "\t" + Escaped(note.text) + "\n";
  return "";  // the kinds a later run says again itself are not kept
}

// Notes go to the terminal as they stand: one holding a control other than a
// tab or a line break (an escape sequence) is no note of ours.
bool CannotSteerTheTerminal(std::string text) {
  // `text` is a copy, so blanking its tabs and line breaks for the check leaves the caller's note
  // unchanged.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
  return IsVisibleText(text);
}

SyncNote ParseNote(std::string_view line, int number) {
  const auto fields = Fields(line);
  if (fields.size() == 3) {
    for (const auto& [kind, word] : kKeptNotes) {
      if (fields[1] != word) continue;
      if (auto text = Unescaped(fields[2]); text && CannotSteerTheTerminal(*text)) return {kind, std::move(*text)};
    }
  }
  throw SyncStateError("line " + std::to_string(number) + " is damaged");
}

// What the sync itself never writes: a second event holding one slot, or a
// second one-time event with one UID or one file.
class EventsSeen {
 public:
  void Add(const SyncedEvent& event, int number) {
    // A left-out occurrence claims no slot, and occurrences claim neither UID nor file, since
    // those of one repeating event share them: one UID on days 10, 17 and 24 passes as
    // occurrences, but fails as one-time events.
    const bool second = (!event.leftOut && !places_.insert({event.day, event.slot}).second) ||
                        (!event.occurrence && (!uids_.insert(event.uid).second || !files_.insert(event.file).second));
    if (second) throw SyncStateError("line " + std::to_string(number) + " is a second event for one slot, UID or file");
  }

 private:
  std::set<std::pair<DayNumber, SlotIndex>> places_;
  std::set<std::string> uids_, files_;
};

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) { return Fnv1a<std::uint64_t>().Add(bytes).Value(); }

std::string FormatSyncState(const SyncState& state) {
  std::string out(kHeader);
  out.append("\n").append(kDirectory).append(state.directoryId).append("\n");
  for (const SyncedEvent& e : state.events) {
    // The UID and file name go out unescaped, so neither may hold a tab or a line break.
    out.append(e.uid).append("\t").append(e.file).append("\t").append(std::to_string(e.day));
    out.append("\t").append(std::to_string(e.slot)).append("\t").append(Hex(e.slotHash));
    out.append("\t").append(Hex(e.fileHash)).append("\t").append(FlagsText(e)).append("\n");
  }
  for (const SyncNote& note : state.pending) out.append(NoteLine(note));
  return out;
}

SyncState ParseSyncState(std::string_view text) {
  SyncState state;
  EventsSeen seen;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // Each line must end in a line break, so a file cut inside a line is refused rather than read
    // with a shortened last field.
    if (end == std::string_view::npos) throw SyncStateError("the last line is cut short");
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (number == 1) {
      if (line != kHeader) throw SyncStateError("line 1 is not \"" + std::string(kHeader) + "\"");
    } else if (number == 2) {
      if (!line.starts_with(kDirectory) || line.size() == kDirectory.size())
        throw SyncStateError("line 2 does not name the data directory");
      // Kept as it stands; LoadState compares it with the id of the data directory being synced.
      state.directoryId = line.substr(kDirectory.size());
    } else if (line.starts_with('\t')) {
      // ParseEvent refuses an empty UID, so a line starting with a tab can only be a note.
      state.pending.push_back(ParseNote(line, number));
    } else {
      state.events.push_back(ParseEvent(line, number));
      seen.Add(state.events.back(), number);
    }
  }
  // Catches an empty file too. The first two lines alone are a valid state with no events.
  if (number < 2) throw SyncStateError("it is cut short");
  return state;
}

}  // namespace veltrano::sync
