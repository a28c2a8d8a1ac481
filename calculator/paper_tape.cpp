// The tape's line buffer over the printer output.
#include "calculator/paper_tape.h"


namespace veltrano {

void PaperTape::PrintAt(int column, std::string_view text) {
  const std::size_t before = static_cast<std::size_t>(column - 1);
  // After an operator in column 9, a number for column 12 pads the line to 11 characters.
  if (line_.size() < before) line_.resize(before, ' ');
  line_ += text;
}

void PaperTape::EndLine() {
  // When Flush throws, the flag stays set, so a retry does not queue the line twice.
  if (!lineQueued_) {
    output_.Add(line_ + "\r\n");
    lineQueued_ = true;
  }
  output_.Flush();
  lineQueued_ = false;
  line_.clear();
}

void PaperTape::Discard() {
  output_.Abandon();
  line_.clear();
  lineQueued_ = false;
}

}  // namespace veltrano
