// The style string from terminfo (Ss), else DECSCUSR for the terminal types
// known to take it without saying so.
#include "terminal/cursor_shape.h"

#include <curses.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "terminal/terminfo_output.h"

namespace veltrano {
namespace {

// DECSCUSR numbers: steady block for insert, steady underline for overwrite.
int CursorStyleNumber(CursorShape shape) { return shape == CursorShape::Block ? 2 : 4; }
constexpr int kTerminalDefaultCursorStyle = 0;

// Terminal types whose terminfo entries often lack the cursor-style string
// (screen and screen-256color, tmux's default TERM) though the terminal, or
// tmux running under that name, takes DECSCUSR; GNU screen itself ignores it.
constexpr std::array<std::string_view, 3> kDecscusrFamilies{"screen", "tmux", "xterm"};
constexpr const char* kDecscusrTemplate = "\x1b[%p1%d q";

const char* CursorStyleTemplate() {
  if (const char* fromTerminfo = TerminfoString("Ss")) return fromTerminfo;
  const char* term = std::getenv("TERM");
  if (term == nullptr) return nullptr;
  for (const std::string_view family : kDecscusrFamilies) {
    if (std::string_view(term).starts_with(family)) return kDecscusrTemplate;
  }
  return nullptr;
}

}  // namespace

void CursorShapeControl::LookUpStyle() { styleTemplate_ = CursorStyleTemplate(); }

void CursorShapeControl::Show(CursorShape shape) {
  if (shown_ && *shown_ == shape) return;
  shown_ = shape;
  if (Write(CursorStyleNumber(shape))) changed_ = true;
}

void CursorShapeControl::PutBack() {
  if (changed_) Write(kTerminalDefaultCursorStyle);
}

bool CursorShapeControl::Write(int style) const {
  if (styleTemplate_ == nullptr) return false;
  WriteToTerminal(tiparm(styleTemplate_, style));
  return true;
}

}  // namespace veltrano
