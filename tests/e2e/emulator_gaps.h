// Bridges two gaps of libvterm 0.1.4 that real terminals do not have, so that
// the end-to-end tests see what a real terminal would show:
//  - "CSI ? a;b h" (and l) sets only mode a: the list is split into one
//    sequence per mode (ncurses switches the mouse on with "CSI ? 1006;1000 h");
//  - REP ("CSI n b") that ends in the next-to-last column leaves the cursor
//    waiting to wrap, so the next character lands on the next row: REP is
//    expanded into the repeated character itself.
// Invariant: every other byte passes unchanged and in order; a sequence cut
// off by the end of a chunk is held back until the chunk that completes it.
#pragma once

#include <string>
#include <string_view>

namespace veltrano::e2e {

class EmulatorGapFilter {
 public:
  std::string Filter(std::string_view chunk);

 private:
  void Ground(char byte, std::string& out);
  void InSequence(char byte, std::string& out);
  void FinishControlSequence(std::string& out);

  std::string sequence_;   // an escape sequence being collected
  std::string lastGlyph_;  // the last printed character, as its UTF-8 bytes
};

}  // namespace veltrano::e2e
