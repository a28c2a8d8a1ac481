// The click codes of the single mouse buttons, as one table. A button state
// counts as a click only when exactly one button is down; two or three together
// count as nothing, so every wait that reports clicks agrees on that rule.
#pragma once

#include <array>

#include "console/key_codes.h"
#include "console/terminal.h"

namespace veltrano {

struct ButtonClick {
  int button;  // kButton* bit
  int code;    // kClick* code
};

inline constexpr std::array<ButtonClick, 3> kButtonClicks{{
    {kButtonLeft, kClickLeft},
    {kButtonRight, kClickRight},
    {kButtonMiddle, kClickMiddle},
}};

// The click code for exactly one button down; 0 for none or several.
constexpr int SingleButtonClick(int buttons) {
  for (const ButtonClick& click : kButtonClicks) {
    if (buttons == click.button) return click.code;
  }
  return 0;
}

}  // namespace veltrano
