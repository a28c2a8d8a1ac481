// The sequence table, built once from small tables of keys (their plain, Ctrl,
// Alt and Shift codes as a PC keyboard gives them) and of the forms xterm,
// rxvt, the Linux console and tmux send them in; and the reader after Esc.
// Invariant: one code per sequence; where two forms would give one sequence
// two meanings, the first row built wins (the table test checks that no
// sequence is listed twice).
#include "terminal/key_sequences.h"

#include <array>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "console/key_codes.h"
#include "terminal/key_table.h"
#include "text/whole_number.h"

namespace veltrano {
namespace {

constexpr char kEsc = '\x1b';
constexpr int kNoCode = 0;

// A key and its codes with each modifier. Shift leaves the cursor keys as they
// are (as on a PC); Ctrl with Alt together, and Meta, give no code.
struct ModifiedKey {
  int plain;
  int shift;
  int ctrl;
  int alt;
};

constexpr ModifiedKey kUp{kKeyUp, kKeyUp, kKeyCtrlUp, kKeyAltUp};
constexpr ModifiedKey kDown{kKeyDown, kKeyDown, kKeyCtrlDown, kKeyAltDown};
constexpr ModifiedKey kLeft{kKeyLeft, kKeyLeft, kKeyCtrlLeft, kKeyAltLeft};
constexpr ModifiedKey kRight{kKeyRight, kKeyRight, kKeyCtrlRight, kKeyAltRight};
constexpr ModifiedKey kHome{kKeyHome, kKeyHome, kKeyCtrlHome, kKeyAltHome};
constexpr ModifiedKey kEnd{kKeyEnd, kKeyEnd, kKeyCtrlEnd, kKeyAltEnd};
constexpr ModifiedKey kPgUp{kKeyPgUp, kKeyPgUp, kKeyCtrlPgUp, kKeyAltPgUp};
constexpr ModifiedKey kPgDn{kKeyPgDn, kKeyPgDn, kKeyCtrlPgDn, kKeyAltPgDn};
constexpr ModifiedKey kIns{kKeyIns, kKeyIns, kKeyCtrlIns, kKeyAltIns};
constexpr ModifiedKey kDel{kKeyDel, kKeyDel, kKeyCtrlDel, kKeyAltDel};
// The keypad's centre key: "5", as with Num Lock on.
constexpr ModifiedKey kCentre{'5', '5', kKeyCtrlCentre, kNoCode};

// Fn (1..12): each code counts down one a key from its F1 (or F11) code.
constexpr ModifiedKey FunctionKey(int n) {
  if (n <= 10) {
    const int step = n - 1;
    return {kKeyF1 - step, kKeyShiftF1 - step, kKeyCtrlF1 - step, kKeyAltF1 - step};
  }
  const int step = n - 11;
  return {kKeyF11 - step, kKeyShiftF11 - step, kKeyCtrlF11 - step, kKeyAltF11 - step};
}

// Keys whose sequence ends in a letter: CSI and SS3 forms, CSI 1;m with a modifier.
struct LetterKey {
  char final;
  ModifiedKey key;
};
constexpr std::array<LetterKey, 11> kLetterKeys{{
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'E', kCentre}, {'P', FunctionKey(1)}, {'Q', FunctionKey(2)}, {'R', FunctionKey(3)},
    {'S', FunctionKey(4)},
}};

// Keys sent as CSI n ~ (and CSI n;m ~ with a modifier).
struct TildeKey {
  int number;
  ModifiedKey key;
};
constexpr std::array<TildeKey, 20> kTildeKeys{{
    {1, kHome},  {2, kIns},   {3, kDel},   {4, kEnd},   {5, kPgUp},
    {6, kPgDn},  {7, kHome},  {8, kEnd},  // rxvt's Home and End
    {11, FunctionKey(1)},  {12, FunctionKey(2)},  {13, FunctionKey(3)},
    {14, FunctionKey(4)},  {15, FunctionKey(5)},  {17, FunctionKey(6)},
    {18, FunctionKey(7)},  {19, FunctionKey(8)},  {20, FunctionKey(9)},
    {21, FunctionKey(10)}, {23, FunctionKey(11)}, {24, FunctionKey(12)},
}};

// The keypad in application mode (ESC O and a letter): what it types with Num Lock on.
struct KeypadKey {
  char final;
  int code;
};
constexpr std::array<KeypadKey, 18> kKeypadKeys{{
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'n', '.'}, {'k', '+'},
    {'m', '-'}, {'j', '*'}, {'o', '/'}, {'l', ','}, {'X', '='}, {'M', kKeyEnter},
}};

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8).
struct ModifierParameter {
  int parameter;
  int ModifiedKey::*code;
};
constexpr std::array<ModifierParameter, 5> kModifiers{{
    {2, &ModifiedKey::shift}, {3, &ModifiedKey::alt}, {4, &ModifiedKey::alt},  // Shift+Alt: Alt
    {5, &ModifiedKey::ctrl},  {6, &ModifiedKey::ctrl},                         // Shift+Ctrl: Ctrl
}};

// rxvt's cursor keys with Shift (CSI a..d) and Ctrl (SS3 a..d).
struct RxvtArrow {
  char final;
  ModifiedKey key;
};
constexpr std::array<RxvtArrow, 4> kRxvtArrows{{{'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft}}};
// rxvt's marks after the number of a tilde key: ^ Ctrl, $ Shift, @ Ctrl+Shift.
struct RxvtMark {
  char final;
  int ModifiedKey::*code;
};
constexpr std::array<RxvtMark, 3> kRxvtMarks{{
    {'^', &ModifiedKey::ctrl}, {'$', &ModifiedKey::shift}, {'@', &ModifiedKey::ctrl}}};

// Every row it is given, repeats included, so that the table test sees a
// sequence given twice (or given two keys) instead of one of them vanishing.
class TableBuilder {
 public:
  void Add(std::string bytes, int code) {
    if (code != kNoCode) rows_.push_back({std::move(bytes), code});
  }
  std::vector<KeySequence> Take() { return std::move(rows_); }

 private:
  std::vector<KeySequence> rows_;
};

std::string Csi(const std::string& rest) { return std::string{kEsc, '['} + rest; }
std::string Ss3(const std::string& rest) { return std::string{kEsc, 'O'} + rest; }

void AddLetterKeys(TableBuilder& table) {
  for (const LetterKey& key : kLetterKeys) {
    const std::string final(1, key.final);
    table.Add(Csi(final), key.key.plain);
    table.Add(Ss3(final), key.key.plain);
    for (const ModifierParameter& modifier : kModifiers) {
      table.Add(Csi("1;" + std::to_string(modifier.parameter) + final), key.key.*modifier.code);
    }
  }
}

void AddTildeKeys(TableBuilder& table) {
  for (const TildeKey& key : kTildeKeys) {
    const std::string number = std::to_string(key.number);
    table.Add(Csi(number + "~"), key.key.plain);
    for (const ModifierParameter& modifier : kModifiers) {
      table.Add(Csi(number + ";" + std::to_string(modifier.parameter) + "~"), key.key.*modifier.code);
    }
    for (const RxvtMark& mark : kRxvtMarks) table.Add(Csi(number + mark.final), key.key.*mark.code);
  }
}

void AddKeypadAndOthers(TableBuilder& table) {
  for (const KeypadKey& key : kKeypadKeys) table.Add(Ss3(std::string(1, key.final)), key.code);
  for (const RxvtArrow& arrow : kRxvtArrows) {
    table.Add(Csi(std::string(1, arrow.final)), arrow.key.shift);
    table.Add(Ss3(std::string(1, arrow.final)), arrow.key.ctrl);
  }
  // The Linux console's F1..F5.
  for (int n = 1; n <= 5; ++n) table.Add(Csi(std::string{'[', static_cast<char>('A' + n - 1)}), FunctionKey(n).plain);
  table.Add(Csi("Z"), kKeyShiftTab);
}

const std::vector<KeySequence>& Table() {
  static const std::vector<KeySequence> rows = [] {
    TableBuilder table;
    AddLetterKeys(table);
    AddTildeKeys(table);
    AddKeypadAndOthers(table);
    return table.Take();
  }();
  return rows;
}

// The Alt code of each key that has one, by its plain code.
const std::unordered_map<int, int>& AltCodes() {
  static const std::unordered_map<int, int> altCodes = [] {
    std::unordered_map<int, int> byPlain;
    auto add = [&](const ModifiedKey& key) {
      if (key.alt != kNoCode) byPlain.emplace(key.plain, key.alt);
    };
    for (const LetterKey& key : kLetterKeys) add(key.key);
    for (const TildeKey& key : kTildeKeys) add(key.key);
    return byPlain;
  }();
  return altCodes;
}

const std::unordered_map<std::string_view, int>& Index() {
  static const std::unordered_map<std::string_view, int> index = [] {
    std::unordered_map<std::string_view, int> byBytes;
    for (const KeySequence& row : Table()) byBytes.emplace(row.bytes, row.code);
    return byBytes;
  }();
  return index;
}

// ---- Reading after Esc ----

// rxvt ends its Shift forms in "$", elsewhere an intermediate: no key
// sequence uses it so, so here it is a final character.
constexpr char32_t kRxvtShiftMark = U'$';

bool IsFinal(char32_t c) { return (c >= 0x40 && c <= 0x7E) || c == kRxvtShiftMark; }
bool IsParameterOrIntermediate(char32_t c) { return c >= 0x20 && c <= 0x3F && !IsFinal(c); }

constexpr int kX10MouseReportBytes = 3;

// The rest of a sequence up to its final character, each character given up
// to the delay. Empty when it breaks off: the part read is swallowed, and a
// character that cannot belong to it is handed back.
std::optional<std::string> ReadToFinal(KeyUnitSource& source, std::string sequence, int delayMs) {
  for (;;) {
    const std::optional<char32_t> next = source.Next(delayMs);
    if (!next) return std::nullopt;
    if (IsParameterOrIntermediate(*next)) {
      sequence += static_cast<char>(*next);
      continue;
    }
    if (!IsFinal(*next)) {
      source.PutBack(*next);
      return std::nullopt;
    }
    sequence += static_cast<char>(*next);
    return sequence;
  }
}

// The Linux console's "CSI [ letter" and the X10 mouse report "CSI M b x y"
// carry characters past their final one; they are read too, so that none of
// them is taken as typing.
void ReadTrailingCharacters(KeyUnitSource& source, std::string& sequence, int delayMs) {
  int count = 0;
  if (sequence == Csi("[")) count = 1;
  if (sequence == Csi("M")) count = kX10MouseReportBytes;
  for (int i = 0; i < count; ++i) {
    const std::optional<char32_t> next = source.Next(delayMs);
    if (!next) return;
    sequence += static_cast<char>(*next & 0x7F);
  }
}

std::optional<int> ReadControlSequence(KeyUnitSource& source, int delayMs) {
  std::optional<std::string> sequence = ReadToFinal(source, Csi(""), delayMs);
  if (!sequence) return std::nullopt;
  ReadTrailingCharacters(source, *sequence, delayMs);
  return KeyCodeForSequence(*sequence);
}

// ESC O alone is Alt+O; with more behind it, a key in SS3 form.
std::optional<int> ReadSingleShift(KeyUnitSource& source, int delayMs) {
  const std::optional<char32_t> next = source.Next(delayMs);
  if (!next) return KeyCodeForAltLetter(U'O');
  if (!IsParameterOrIntermediate(*next) && !IsFinal(*next)) {
    source.PutBack(*next);
    return KeyCodeForAltLetter(U'O');
  }
  std::string sequence = Ss3(std::string(1, static_cast<char>(*next)));
  if (IsFinal(*next)) return KeyCodeForSequence(sequence);
  const std::optional<std::string> whole = ReadToFinal(source, sequence, delayMs);
  if (!whole) return std::nullopt;
  return KeyCodeForSequence(*whole);
}

bool IsIntroducer(char32_t c) { return c == U'[' || c == U'O'; }

std::optional<int> ReadIntroducedSequence(KeyUnitSource& source, char32_t introducer, int delayMs) {
  return introducer == U'[' ? ReadControlSequence(source, delayMs) : ReadSingleShift(source, delayMs);
}

// Terminals that send Alt as a leading Esc send Alt with a cursor or function
// key as Esc and that key's sequence. Read as Esc it would leave the editor
// and throw the day away; it is the key with Alt, or nothing.
std::optional<int> ReadAfterTwoEscapes(KeyUnitSource& source, int delayMs) {
  const std::optional<char32_t> introducer = source.Next(0);
  if (!introducer || !IsIntroducer(*introducer)) {
    if (introducer) source.PutBack(*introducer);
    source.PutBack(U'\x1b');
    return kKeyEsc;  // two Esc presses: the second is read next
  }
  const std::optional<int> key = ReadIntroducedSequence(source, *introducer, delayMs);
  if (!key) return std::nullopt;
  const auto alt = AltCodes().find(*key);
  if (alt == AltCodes().end()) return std::nullopt;
  return alt->second;
}

}  // namespace

std::span<const KeySequence> KeySequences() { return Table(); }

std::optional<int> KeyCodeForSequence(std::string_view bytes) {
  const auto found = Index().find(bytes);
  if (found == Index().end()) return std::nullopt;
  return found->second;
}

std::optional<int> ReadAfterEsc(KeyUnitSource& source, int delayMs) {
  const std::optional<char32_t> next = source.Next(0);
  if (!next) return kKeyEsc;
  if (IsIntroducer(*next)) return ReadIntroducedSequence(source, *next, delayMs);
  if (*next == U'\x1b') return ReadAfterTwoEscapes(source, delayMs);
  if (const auto alt = KeyCodeForAltLetter(*next)) return alt;
  source.PutBack(*next);
  return kKeyEsc;
}

int EscapeDelayMs(const char* escDelayVariable) {
  constexpr int kDefaultEscapeDelayMs = 100;
  if (escDelayVariable == nullptr) return kDefaultEscapeDelayMs;
  const std::optional<int> value = WholeNumber<int>(escDelayVariable);
  return value && *value >= 0 ? *value : kDefaultEscapeDelayMs;
}

}  // namespace veltrano
