// The fallback sequence table and the reader after Esc, fed by a source with a
// scripted clock: each character arrives at a given millisecond, and a wait
// moves the clock only as far as its limit, so split arrivals over a slow link
// are reproduced exactly and nothing here takes real time.
#include "terminal/key_sequences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/key_codes.h"

namespace veltrano {
namespace {

struct Arrival {
  int atMs;
  std::string text;
};

class ScriptedSource final : public KeyUnitSource {
 public:
  explicit ScriptedSource(const std::vector<Arrival>& arrivals) {
    for (const Arrival& arrival : arrivals) {
      for (const char c : arrival.text) pending_.push_back({arrival.atMs, static_cast<unsigned char>(c)});
    }
  }

  std::optional<char32_t> Next(int waitMs) override {
    if (pending_.empty() || pending_.front().atMs > nowMs_ + waitMs) {
      nowMs_ += waitMs;
      return std::nullopt;
    }
    const Unit unit = pending_.front();
    pending_.pop_front();
    if (unit.atMs > nowMs_) nowMs_ = unit.atMs;
    return unit.character;
  }

  void PutBack(char32_t character) override { pending_.push_front({nowMs_, character}); }

  // What is still to be read, as text.
  std::string Rest() const {
    std::string rest;
    for (const Unit& unit : pending_) rest += static_cast<char>(unit.character);
    return rest;
  }

 private:
  struct Unit {
    int atMs;
    char32_t character;
  };
  std::deque<Unit> pending_;
  int nowMs_ = 0;
};

constexpr int kDelayMs = 100;

struct SequenceRow {
  const char* name;
  std::string bytes;  // ESC included
  int code;
};

// Every row is one key on one of the terminals veltrano is run in.
const SequenceRow kRows[] = {
    {"Up, normal cursor mode", "\x1b[A", kKeyUp},
    {"Up, application cursor mode", "\x1bOA", kKeyUp},
    {"Down", "\x1b[B", kKeyDown},
    {"Right", "\x1bOC", kKeyRight},
    {"Left", "\x1b[D", kKeyLeft},
    {"Home, CSI H", "\x1b[H", kKeyHome},
    {"Home, SS3 H", "\x1bOH", kKeyHome},
    {"Home as tmux sends it, CSI 1~", "\x1b[1~", kKeyHome},
    {"Home, rxvt CSI 7~", "\x1b[7~", kKeyHome},
    {"End, CSI F", "\x1b[F", kKeyEnd},
    {"End, SS3 F", "\x1bOF", kKeyEnd},
    {"End as tmux sends it, CSI 4~", "\x1b[4~", kKeyEnd},
    {"End, rxvt CSI 8~", "\x1b[8~", kKeyEnd},
    {"Ctrl+Home", "\x1b[1;5H", kKeyCtrlHome},
    {"Ctrl+End", "\x1b[1;5F", kKeyCtrlEnd},
    {"Ctrl+Home, rxvt", "\x1b[7^", kKeyCtrlHome},
    {"Ctrl+End, rxvt", "\x1b[8^", kKeyCtrlEnd},
    {"Ctrl+Home with Shift", "\x1b[1;6H", kKeyCtrlHome},
    {"Shift+Home is Home", "\x1b[1;2H", kKeyHome},
    {"Alt+Home", "\x1b[1;3H", kKeyAltHome},
    {"Ctrl+Left", "\x1b[1;5D", kKeyCtrlLeft},
    {"Ctrl+Right", "\x1b[1;5C", kKeyCtrlRight},
    {"Ctrl+Up", "\x1b[1;5A", kKeyCtrlUp},
    {"Shift+Down is Down", "\x1b[1;2B", kKeyDown},
    {"Shift+Up, rxvt", "\x1b[a", kKeyUp},
    {"Ctrl+Down, rxvt", "\x1bOb", kKeyCtrlDown},
    {"Ins", "\x1b[2~", kKeyIns},
    {"Del", "\x1b[3~", kKeyDel},
    {"Ctrl+Del", "\x1b[3;5~", kKeyCtrlDel},
    {"PgUp", "\x1b[5~", kKeyPgUp},
    {"PgDn", "\x1b[6~", kKeyPgDn},
    {"Ctrl+PgUp", "\x1b[5;5~", kKeyCtrlPgUp},
    {"Ctrl+PgDn", "\x1b[6;5~", kKeyCtrlPgDn},
    {"Alt+PgDn", "\x1b[6;3~", kKeyAltPgDn},
    {"Shift+PgUp, rxvt", "\x1b[5$", kKeyPgUp},
    {"F1, SS3", "\x1bOP", kKeyF1},
    {"F4, SS3", "\x1bOS", kKeyF4},
    {"F1, vt220", "\x1b[11~", kKeyF1},
    {"F5", "\x1b[15~", kKeyF5},
    {"F6", "\x1b[17~", kKeyF6},
    {"F8", "\x1b[19~", kKeyF8},
    {"F10", "\x1b[21~", kKeyF10},
    {"F11", "\x1b[23~", kKeyF11},
    {"F12", "\x1b[24~", kKeyF12},
    {"Shift+F1", "\x1b[1;2P", kKeyShiftF1},
    // The other function keys by number: each counts down one from its F1 code.
    {"Ctrl+F2", "\x1b[1;5Q", -95},
    {"Alt+F10", "\x1b[21;3~", -113},
    {"Shift+F10", "\x1b[21;2~", -93},
    {"F1, Linux console", "\x1b[[A", kKeyF1},
    {"F5, Linux console", "\x1b[[E", kKeyF5},
    {"Shift+Tab", "\x1b[Z", kKeyShiftTab},
    {"keypad centre, normal mode", "\x1b[E", '5'},
    {"keypad 0, application mode", "\x1bOp", '0'},
    {"keypad 1", "\x1bOq", '1'},
    {"keypad 2", "\x1bOr", '2'},
    {"keypad 3 (not PgDn)", "\x1bOs", '3'},
    {"keypad 4", "\x1bOt", '4'},
    {"keypad 5", "\x1bOu", '5'},
    {"keypad 6", "\x1bOv", '6'},
    {"keypad 7 (not Home)", "\x1bOw", '7'},
    {"keypad 8", "\x1bOx", '8'},
    {"keypad 9", "\x1bOy", '9'},
    {"keypad point", "\x1bOn", '.'},
    {"keypad plus", "\x1bOk", '+'},
    {"keypad minus", "\x1bOm", '-'},
    {"keypad times", "\x1bOj", '*'},
    {"keypad divide", "\x1bOo", '/'},
    {"keypad Enter", "\x1bOM", kKeyEnter},
};

TEST(KeySequences, EveryRowGivesItsKeyFromTheTableAndFromTheReader) {
  for (const SequenceRow& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(KeyCodeForSequence(row.bytes), row.code);
    ScriptedSource source({{0, row.bytes.substr(1)}});
    EXPECT_EQ(ReadAfterEsc(source, kDelayMs), row.code);
    EXPECT_EQ(source.Rest(), "") << "the whole sequence is taken";
  }
}

TEST(KeySequences, EachSequenceIsInTheTableOnce) {
  std::vector<std::string> seen;
  for (const KeySequence& row : KeySequences()) {
    SCOPED_TRACE(row.bytes.substr(1));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), row.bytes), 0);
    EXPECT_EQ(row.bytes.front(), '\x1b');
    seen.push_back(row.bytes);
  }
}

struct ReaderRow {
  const char* name;
  std::vector<Arrival> afterEsc;  // what follows the Esc, and when
  std::optional<int> code;        // empty: swallowed as an unknown key
  std::string rest;               // left for the next read
};

TEST(KeySequences, ReaderTellsEscAltLettersAndSplitArrivalsApart) {
  const ReaderRow rows[] = {
      {"a lone Esc", {}, kKeyEsc, ""},
      {"Esc with a key behind it later", {{150, "x"}}, kKeyEsc, "x"},
      {"Alt+C", {{0, "c"}}, kKeyAltC, ""},
      {"Alt+R, capital", {{0, "R"}}, kKeyAltR, ""},
      {"Esc then a digit", {{0, "1"}}, kKeyEsc, "1"},
      {"Esc then Esc", {{0, "\x1b"}}, kKeyEsc, "\x1b"},
      {"Esc then Esc and a letter", {{0, "\x1bx"}}, kKeyEsc, "\x1bx"},
      // Alt sent as a leading Esc, before a key's own sequence.
      {"Alt+Up as Esc and Up", {{0, "\x1b[A"}}, kKeyAltUp, ""},
      {"Alt+PgDn as Esc and PgDn", {{0, "\x1b[6~"}}, kKeyAltPgDn, ""},
      {"Alt+F1 as Esc and F1", {{0, "\x1bOP"}}, kKeyAltF1, ""},
      {"Esc and a keypad digit: no Alt form, swallowed", {{0, "\x1bOq"}}, std::nullopt, ""},
      {"ESC O alone is Alt+O", {{0, "O"}}, -24, ""},
      // Over a slow link: the rest of a sequence comes 30 ms apart.
      {"Ctrl+Home, 30 ms apart", {{0, "[1;"}, {30, "5"}, {60, "H"}}, kKeyCtrlHome, ""},
      {"End as tmux sends it, 30 ms apart", {{0, "["}, {30, "4"}, {60, "~"}}, kKeyEnd, ""},
      {"keypad 3, its letter 90 ms late", {{0, "O"}, {90, "s"}}, '3', ""},
      {"F12, 99 ms between each", {{0, "["}, {99, "2"}, {198, "4"}, {297, "~"}}, kKeyF12, ""},
      // Past the delay the sequence is given up, and swallowed: never Esc.
      {"a sequence broken off", {{0, "[1;5"}, {250, "H"}}, std::nullopt, "H"},
      {"an unknown sequence", {{0, "[99~"}}, std::nullopt, ""},
      {"an unknown modifier", {{0, "[1;9Z"}}, std::nullopt, ""},
      {"an unknown SS3 key", {{0, "Oz"}}, std::nullopt, ""},
      {"a sequence cut by a control", {{0, "[1\r"}}, std::nullopt, "\r"},
      {"an X10 mouse report is swallowed whole", {{0, "[M !!"}}, std::nullopt, ""},
      {"the next key stays", {{0, "[Ax"}}, kKeyUp, "x"},
  };
  for (const ReaderRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedSource source(row.afterEsc);
    EXPECT_EQ(ReadAfterEsc(source, kDelayMs), row.code);
    EXPECT_EQ(source.Rest(), row.rest);
  }
}

TEST(KeySequences, EscapeDelayIsAHundredMillisecondsUnlessEscdelaySaysOtherwise) {
  struct Row {
    const char* variable;
    int ms;
  };
  const Row rows[] = {{nullptr, 100}, {"250", 250}, {"0", 0}, {"", 100}, {"fast", 100}, {"-5", 100}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.variable == nullptr ? "unset" : row.variable);
    EXPECT_EQ(EscapeDelayMs(row.variable), row.ms);
  }
}

}  // namespace
}  // namespace veltrano
