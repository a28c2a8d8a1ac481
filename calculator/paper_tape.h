// The paper tape: the lines of a calculation as they go to the printer
// destination, built up in columns (an operator in column 9, a number from
// column 12, a total from column 11) and sent one whole line at a time, each
// ended in CR LF like the report's. A command destination ("|lp ...") gets one
// job for as long as the tape is on: Finish ends it.
// Invariant: nothing is sent but whole lines; a line is kept until the printer
// took all of it, so a failed send is tried again from the first byte not taken.
#pragma once

#include <string>
#include <string_view>

#include "printing/printer_output.h"

namespace veltrano {

class PaperTape {
 public:
  PaperTape(std::string destination, std::string dataDirectory, PrintFormat format = PrintFormat::Raw)
      : output_(std::move(destination), std::move(dataDirectory), format) {}

  const std::string& destination() const { return output_.destination(); }
  bool HasBegunLine() const { return !line_.empty(); }

  // Continues the line at `column` (1-based), padding with blanks up to it.
  void PrintAt(int column, std::string_view text);
  // Continues the line where it stands.
  void Print(std::string_view text) { line_ += text; }
  // Sends the line to the destination and starts a new one. Throws IoError 25,
  // keeping what was not taken; call again to retry.
  void EndLine();
  // The tape goes off: ends the job (a command must exit 0). Throws IoError 25;
  // call again to retry.
  void Finish() { output_.Finish(); }
  // Forgets the line begun and the job unprinted (the tape was switched off
  // after a fault).
  void Discard();

 private:
  PrinterOutput output_;
  std::string line_;
  bool lineQueued_ = false;  // line_ is in the output, waiting for the printer
};

}  // namespace veltrano
