// A text handed to a reader a few bytes at a time, as import reads a file or
// a pipe: what a test reads through it must equal the whole text's reading,
// whatever the pieces' edges cut.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "ical/content_lines.h"

namespace veltrano::ical {

class PieceSource : public TextSource {
 public:
  PieceSource(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

}  // namespace veltrano::ical
