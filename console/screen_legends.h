// The command legends of the screen images ("F1/Print", "←→/Chg Date", ...):
// where each stands and which key a click on it gives. The images are painted
// from these tables and the screens take their click areas from them, so a
// label and its click area are written once.
// Invariant: every click of a legend lies within the legend's own cells.
#pragma once

#include <array>

#include "console/key_codes.h"

namespace veltrano {

// Cells of a legend, counted from its first cell, that click as `key`.
struct LegendClick {
  int first = 0;
  int last = -1;  // an empty click (last < first) holds no cell
  int key = 0;
};

// A command legend entry: the key text over `keyWidth` cells from `col`, the
// "/" right after it, then the word over `wordWidth` cells (the word and its
// padding). One key clicks over the whole entry; a key text naming two keys
// ("←→", "Pg Up-Dn") clicks each key on its own cells, the word on neither.
struct Legend {
  int row;
  int col;
  int keyWidth;
  int wordWidth;
  std::array<LegendClick, 2> clicks;

  constexpr int SlashCol() const { return col + keyWidth; }
  constexpr int LastCol() const { return SlashCol() + wordWidth; }
};

namespace legends {

constexpr Legend OneKey(int row, int col, int keyWidth, int wordWidth, int key) {
  return {row, col, keyWidth, wordWidth, {{{0, keyWidth + wordWidth, key}, {}}}};
}

// A two-cell key text ("←→", "+-", "↑↓"): one key a cell.
constexpr Legend KeyPair(int row, int col, int wordWidth, int firstKey, int secondKey) {
  return {row, col, 2, wordWidth, {{{0, 0, firstKey}, {1, 1, secondKey}}}};
}

// "F10/Quit" on the main screen, "F10/Save" in the editor.
inline constexpr Legend kQuitOrSave = OneKey(8, 69, 3, 4, kKeyF10);

inline constexpr Legend kMain[] = {
    OneKey(4, 26, 2, 5, kKeyF1),
    OneKey(4, 36, 2, 6, kKeyF2),
    KeyPair(4, 47, 10, kKeyLeft, kKeyRight),
    KeyPair(4, 62, 14, kKeyUp, kKeyDown),
    OneKey(5, 26, 2, 5, kKeyF3),
    OneKey(5, 36, 2, 6, kKeyF4),
    KeyPair(5, 47, 10, '+', '-'),
    {5, 62, 8, 8, {{{3, 4, kKeyPgUp}, {6, 7, kKeyPgDn}}}},  // "Up" and "Dn" of "Pg Up-Dn"
    kQuitOrSave,
};

inline constexpr Legend kEditor[] = {
    OneKey(4, 26, 2, 5, kKeyF1),  OneKey(4, 36, 2, 8, kKeyF2),  OneKey(4, 49, 2, 10, kKeyF3),
    OneKey(4, 64, 2, 11, kKeyF4), OneKey(5, 26, 2, 5, kKeyF5),  OneKey(5, 36, 2, 8, kKeyF6),
    OneKey(5, 49, 2, 10, kKeyF7), OneKey(5, 64, 2, 11, kKeyF8), kQuitOrSave,
};

inline constexpr Legend kRepeat[] = {
    OneKey(22, 31, 2, 5, kKeyF1),
    OneKey(22, 41, 3, 6, kKeyF10),
};

}  // namespace legends

}  // namespace veltrano
