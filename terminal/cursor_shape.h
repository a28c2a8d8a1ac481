// The cursor's shape on the terminal: a block for insert, an underline for
// overwrite, set with the terminal's cursor-style string where it has one.
// Invariant: the style is written only when the shape changes, and put back
// to the terminal's own once the program has set it.
#pragma once

#include <optional>

#include "console/terminal.h"

namespace veltrano {

class CursorShapeControl {
 public:
  // Once curses has read the terminal's entry.
  void LookUpStyle();
  void Show(CursorShape shape);
  // The terminal's own style back, if this program changed it.
  void PutBack();

 private:
  bool Write(int style) const;

  const char* styleTemplate_ = nullptr;
  bool changed_ = false;
  std::optional<CursorShape> shown_;
};

}  // namespace veltrano
