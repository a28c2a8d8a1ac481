// Slot texts through the event writer and back through libical's own parser:
// what comes back must be the screen's glyphs, byte for byte, in UTF-8, and
// the text on the wire must keep the line rules (75 octets, CRLF, whole UTF-8
// characters on every physical line, no control characters).
#include "ical/slot_event.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <memory>
#include <string>
#include <vector>

#include "ical/slot_text.h"

namespace veltrano::ical {
namespace {

// Turns slot texts into calendar events, has libical parse them and compares summary, start,
// duration and UID, then tests the UID and text conversions on their own. In the first test a
// stored CP437 text goes into a DayRecord, through EventOfSlot and CalendarOfOneEvent, and must
// come back as the UTF-8 of its case. The written text is also checked line by line before
// parsing, because a parser that joins folded lines would hide a bad fold. The later tests take
// the way back, from a UID to day and slot and from outside UTF-8 to slot bytes.
struct TextCase {
  const char* name;
  std::string slotBytes;  // CP437 as stored
  std::string utf8;       // what a calendar program must read back
};

// The letters run A to Z twice and then to O, 67 in all, so a character lost or doubled at a fold
// changes the text visibly.
std::string FullSlot() {
  std::string text;
  for (int i = 0; i < kSlotWidth; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

// In the box case "SUMMARY:" and 59 X fill 67 octets and two box characters of three octets reach
// 73; the third would take 74 to 76, so the fold has to come before it. The backslash path matters
// because \N in calendar text means a line break: an unescaped "\NOTES" would come back changed.
std::vector<TextCase> TextCases() {
  return {
      {"commas and semicolons", "LUNCH, BOB; ALICE", "LUNCH, BOB; ALICE"},
      {"backslash path", "C:\\NOTES\\NEW.TXT", "C:\\NOTES\\NEW.TXT"},
      {"escaped-looking comma", "A\\,B", "A\\,B"},
      {"trailing backslash", "END\\", "END\\"},
      {"repeat scheduling join", "NEW|OLD", "NEW|OLD"},
      // The box characters straddle octet 75 of the SUMMARY line.
      {"box drawing at the fold",
       std::string(59, 'X') + "\xC4\xC4\xC4\xB3\xDA\xBF\xC0\xD9", std::string(59, 'X') +
       "\u2500\u2500\u2500\u2502\u250C\u2510\u2514\u2518"},
      {"glyphs below 0x20 and accents", "\x03 \x10 \x81 \xAB", "\u2665 \u25BA \u00FC \u00BD"},
      {"full 67 characters", FullSlot(), FullSlot()},
  };
}

// Lets a unique_ptr free the parsed calendar, also when an ASSERT leaves the test early.
struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

std::vector<std::string> PhysicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "a line without CRLF";
    // Going on would be wrong: npos + 2 wraps around to 1, and the same text would be scanned
    // again without end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// UTF-8 continuation bytes have the form 10xxxxxx. U+2500 is E2 94 80: E2 may start a line, 94 and
// 80 may not. An index past the end counts as no such byte.
bool StartsWithContinuationByte(const std::string& s, std::size_t at) {
  return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

TEST(SlotEvent, TextsComeBackThroughLibicalAsTheScreenShowsThem) {
  for (const TextCase& c : TextCases()) {
    SCOPED_TRACE(c.name);
    DayRecord record = DayRecord::Blank();
    record.SetDay(ParseDate("12-26-2026"));
    record.At(9).Assign(c.slotBytes);
    const SlotEvent event = EventOfSlot(record, 9);
    const std::string text = CalendarOfOneEvent(event, EventUid("0123456789abcdef", event.day, 9),
                                                UtcStampText(0));
    for (const std::string& line : PhysicalLines(text)) {
      EXPECT_LE(line.size(), 75u) << line;
      // A folded line starts with a blank that is not part of the text, so its first real byte is
      // at index 1.
      EXPECT_FALSE(StartsWithContinuationByte(line, line.starts_with(' ') ? 1 : 0)) << line;
      // The cast is needed where char is signed: UTF-8 bytes from 0x80 up would be negative and
      // pass for control characters.
      for (char byte : line) EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20) << line;
    }
    std::unique_ptr<icalcomponent, ComponentFree> calendar(icalparser_parse_string(text.c_str()));
    ASSERT_TRUE(calendar);
    // libical can return a calendar and note bad properties inside it, so a non-null result alone
    // does not prove a clean parse.
    EXPECT_EQ(icalcomponent_count_errors(calendar.get()), 0);
    // The event belongs to the calendar and must not be freed separately.
    icalcomponent* vevent = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    ASSERT_NE(vevent, nullptr);
    EXPECT_EQ(std::string(icalcomponent_get_summary(vevent)), c.utf8);
    const icaltimetype start = icalcomponent_get_dtstart(vevent);
    EXPECT_EQ(start.zone, nullptr) << "a slot is a floating local time";
    // Slots are 15 minutes apart from 7:00, so slot 9 starts eight steps later, at 9:00.
    EXPECT_EQ(std::tuple(start.year, start.month, start.day, start.hour, start.minute),
              std::tuple(2026, 12, 26, 9, 0));
    EXPECT_EQ(icaldurationtype_as_int(icalcomponent_get_duration(vevent)), 15 * 60);
    EXPECT_EQ(icalcomponent_get_uid(vevent), EventUid("0123456789abcdef", event.day, 9));
  }
}

TEST(SlotEvent, UidNamesTheDirectoryDayAndSlotNotTheText) {
  const DayNumber day = ParseDate("02-29-2028");
  // Slot 65 is 64 steps of 15 minutes after 7:00, hence 2300 at the end of the UID.
  EXPECT_EQ(EventUid("00000000000000aa", day, 65), "velcal-00000000000000aa-20280229-2300");
  EXPECT_NE(EventUid("00000000000000aa", day, 1), EventUid("00000000000000bb", day, 1));
  const auto place = ParseEventUid("00000000000000aa", EventUid("00000000000000aa", day, 65));
  ASSERT_TRUE(place);
  EXPECT_EQ(place->day, day);
  EXPECT_EQ(place->slot, 65);
  // Foreign UIDs differ in one respect at a time: another directory, an impossible date, a time
  // between slots, a time one step past slot 65, and a wholly different form.
  for (const char* foreign : {"velcal-00000000000000bb-20280229-2300",
                              "velcal-00000000000000aa-20280230-0700",  // no such date
                              "velcal-00000000000000aa-20280229-0710",  // off the grid
                              "velcal-00000000000000aa-20280229-2315", "someone-else@host"}) {
    EXPECT_FALSE(ParseEventUid("00000000000000aa", foreign)) << foreign;
  }
}

// `substituted` tells that a character without a slot byte became '?', `cut` that text beyond the
// 67 columns was lost; a line feed or tab turned into a blank sets neither.
struct ImportTextCase {
  const char* utf8;
  const char* bytes;
  bool substituted;
  bool cut;
};

TEST(SlotText, OutsideTextIsTakenAsTheEditorTakesTypedText) {
  const std::string sixtySeven(67, 'A');
  const ImportTextCase cases[] = {
      {"lunch with Bob", "LUNCH WITH BOB", false, false},
      {"caf\u00e9 \u2665", "CAF\x82 \x03", false, false},  // é stays small as typed
      {"\u65e5\u672c", "??", true, false},
      {"line\nbreak\ttab", "LINE BREAK TAB", false, false},
      {"bad \xff utf8", "BAD ? UTF8", true, false},
  };
  for (const ImportTextCase& c : cases) {
    const SlotTextResult result = SlotTextFromUtf8(c.utf8);
    EXPECT_EQ(result.bytes, c.bytes) << c.utf8;
    EXPECT_EQ(result.substituted, c.substituted) << c.utf8;
    EXPECT_EQ(result.cut, c.cut) << c.utf8;
  }
  // Seventy characters are not a cut here, since the three beyond the slot are trailing blanks;
  // one more letter is.
  EXPECT_FALSE(SlotTextFromUtf8(sixtySeven + "   ").cut);
  const SlotTextResult longer = SlotTextFromUtf8(sixtySeven + "B");
  EXPECT_TRUE(longer.cut);
  EXPECT_EQ(longer.bytes, sixtySeven);
}

// Goes over the bytes 1 to 254. Even byte 10 must come back as itself because it travels as a
// glyph, whereas a raw line feed in outside text becomes a blank.
TEST(SlotText, EveryStoredByteComesBackFromItsGlyph) {
  for (int byte = 1; byte < 255; ++byte) {
    const std::string stored(1, static_cast<char>(byte));
    std::string expected = stored;
    // Only a to z are raised, as 'a' 97 to 'A' 65; accented letters keep their byte.
    if (byte >= 'a' && byte <= 'z') expected[0] = static_cast<char>(byte - 32);
    if (byte == ' ') expected.clear();  // trailing blanks are not text
    EXPECT_EQ(SlotTextFromUtf8(SlotTextToUtf8(stored)).bytes, expected) << byte;
  }
}

}  // namespace
}  // namespace veltrano::ical
