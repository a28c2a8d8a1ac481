// The message's phrases, joined line by line to the window's width.
#include "terminal/too_small_message.h"

namespace veltrano {

// Fills each line with whole phrases while they fit in cols; one wider than the window gets its
// own line, uncut.
std::vector<std::string> TooSmallLines(int rows, int cols, UnseenKeys unseenKeys) {
  const std::string phrases[] = {
      "Veltrano needs a window", "of at least 80 x 25;",
      "this one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
      unseenKeys == UnseenKeys::EscQuits ? "Please enlarge it," : "Please enlarge it.",
      unseenKeys == UnseenKeys::EscQuits ? "or press Esc to quit." : "Keys do nothing until then."};
  std::vector<std::string> lines(1);
  for (const std::string& phrase : phrases) {
    // The 1 is the joining space: at 44 columns the first two phrases share a line (23 + 1 + 20),
    // at 43 they do not.
    const std::size_t joined = lines.back().size() + 1 + phrase.size();
    if (!lines.back().empty() && joined > static_cast<std::size_t>(cols)) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += phrase;
  }
  return lines;
}

}  // namespace veltrano
