// The byte-level rewriter for libvterm's gaps (see the header). It tracks just
// enough of the stream to tell escape sequences from printed characters.
#include "tests/e2e/emulator_gaps.h"

#include <cstdlib>

namespace veltrano::e2e {
namespace {

// Bytes pass through a two-state machine: while sequence_ is empty they are printed text or
// controls, otherwise they are collected until the escape sequence is whole. A finished sequence
// is forwarded as it came, except for a repeat or a list of private modes, which is rewritten.
// Both sequence_ and lastGlyph_ outlive a call, so one filter must see all chunks of a stream in
// order.
constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

bool IsFinalOfControlSequence(char byte) { return byte >= 0x40 && byte <= 0x7E; }
bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// "CSI params final" split into its parts; private marks such as '?' stay in params.
struct ControlSequence {
  std::string params;
  std::string intermediates;
  char final = 0;
};

ControlSequence Parse(const std::string& sequence) {
  ControlSequence parsed;
  parsed.final = sequence.back();
  // Skips ESC and '[' and stops before the final byte: "ESC [ ? 1006;1000 h" gives params
  // "?1006;1000" and final 'h'.
  for (std::size_t i = 2; i + 1 < sequence.size(); ++i) {
    const char byte = sequence[i];
    (byte >= 0x20 && byte <= 0x2F ? parsed.intermediates : parsed.params) += byte;
  }
  return parsed;
}

bool SequenceComplete(const std::string& sequence) {
  if (sequence.size() < 2) return false;
  const char kind = sequence[1];
  const char last = sequence.back();
  // '[' itself lies in the range of final bytes, so without the size check "ESC [" would already
  // count as complete.
  if (kind == '[') return sequence.size() > 2 && IsFinalOfControlSequence(last);
  if (kind == ']' || kind == 'P') {  // string sequences end at BEL or ST
    return last == kBel || (sequence.size() > 3 && sequence[sequence.size() - 2] == kEsc && last == '\\');
  }
  if (kind >= 0x20 && kind <= 0x2F) return sequence.size() > 2 && !(last >= 0x20 && last <= 0x2F);
  return true;  // ESC and one character
}

}  // namespace

std::string EmulatorGapFilter::Filter(std::string_view chunk) {
  std::string out;
  for (const char byte : chunk) {
    if (sequence_.empty()) {
      Ground(byte, out);
    } else {
      InSequence(byte, out);
    }
  }
  return out;
}

void EmulatorGapFilter::Ground(char byte, std::string& out) {
  if (byte == kEsc) {
    sequence_ = byte;
    return;
  }
  out += byte;
  const auto value = static_cast<unsigned char>(byte);
  if (value < 0x20 || value == 0x7F) return;  // controls repeat nothing
  // A lead byte starts a new glyph and continuation bytes extend it, so a three-byte box-drawing
  // character is repeated whole.
  if (IsUtf8Continuation(byte)) {
    lastGlyph_ += byte;
  } else {
    lastGlyph_ = byte;
  }
}

void EmulatorGapFilter::InSequence(char byte, std::string& out) {
  sequence_ += byte;
  if (!SequenceComplete(sequence_)) return;
  if (sequence_[1] == '[') {
    FinishControlSequence(out);
  } else {
    out += sequence_;
  }
  // Cleared only after both branches have read it; being empty is what sends the next byte back to
  // Ground.
  sequence_.clear();
}

void EmulatorGapFilter::FinishControlSequence(std::string& out) {
  const ControlSequence csi = Parse(sequence_);
  if (csi.final == 'b' && csi.intermediates.empty() && !lastGlyph_.empty() &&
      csi.params.find_first_not_of("0123456789") == std::string::npos) {
    // The glyph has already gone out once, so "x" followed by "CSI 3 b" comes to four x's in all;
    // a missing count means one.
    const int count = csi.params.empty() ? 1 : std::atoi(csi.params.c_str());
    for (int i = 0; i < count; ++i) out += lastGlyph_;
    return;
  }
  const bool modeList = (csi.final == 'h' || csi.final == 'l') && csi.intermediates.empty() &&
                        csi.params.size() > 1 && csi.params[0] == '?' &&
                        csi.params.find(';') != std::string::npos;
  if (!modeList) {
    out += sequence_;
    return;
  }
  const std::string modes = csi.params.substr(1);
  std::size_t start = 0;
  // Sends each mode that a semicolon follows; the last one goes out after the loop. "?1006;1000"
  // with 'h' becomes "CSI ?1006h" and then "CSI ?1000h".
  for (std::size_t semi; (semi = modes.find(';', start)) != std::string::npos; start = semi + 1) {
    out += std::string("\x1b[?") + modes.substr(start, semi - start) + csi.final;
  }
  out += std::string("\x1b[?") + modes.substr(start) + csi.final;
}

}  // namespace veltrano::e2e
