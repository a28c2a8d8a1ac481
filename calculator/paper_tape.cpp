// The tape's line buffer over the printer output.
#include "calculator/paper_tape.h"

#include "printing/printer_output.h"

namespace veltrano {

void PaperTape::PrintAt(int column, std::string_view text) {
  const std::size_t before = static_cast<std::size_t>(column - 1);
  if (line_.size() < before) line_.resize(before, ' ');
  line_ += text;
}

void PaperTape::EndLine() {
  AppendToPrinter(destination_, line_ + "\n");
  line_.clear();
}

}  // namespace veltrano
