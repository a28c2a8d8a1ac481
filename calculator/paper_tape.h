// The paper tape: the lines of a calculation as they go to the printer
// destination, built up in columns (an operator in column 9, a number from
// column 12, a total from column 11) and sent one whole line at a time.
// Invariant: nothing is sent but whole lines ending in a line feed; a line is
// kept until it has been sent, so a failed send can be tried again unchanged.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

class PaperTape {
 public:
  explicit PaperTape(std::string destination) : destination_(std::move(destination)) {}

  const std::string& destination() const { return destination_; }
  bool HasBegunLine() const { return !line_.empty(); }

  // Continues the line at `column` (1-based), padding with blanks up to it.
  void PrintAt(int column, std::string_view text);
  // Continues the line where it stands.
  void Print(std::string_view text) { line_ += text; }
  // Sends the line to the destination and starts a new one. Throws IoError 25,
  // keeping the line.
  void EndLine();
  // Forgets the line begun (the tape was switched off before it was sent).
  void Discard() { line_.clear(); }

 private:
  std::string destination_;
  std::string line_;
};

}  // namespace veltrano
