// The two ways velconv shows its progress: the full screen on a terminal
// (its screen image and the texts at their places), and plain lines when the
// output is not a terminal (a script, a log).
#pragma once

#include <cstdio>

#include "console/console.h"
#include "converter/conversion.h"

namespace veltrano {

class ScreenProgress : public ConversionProgress {
 public:
  explicit ScreenProgress(Console& console) : console_(console) {}
  void Started() override;
  void FoundNone() override;
  void Converting(const std::string& name) override;
  void Ended() override;
  // The cursor to row 9, column 1, in 7 on 0: where the lines that follow the
  // screen begin, also when the pass stopped part way.
  void MakeWayForMessages();

 private:
  void WriteAt(int row, int col, const std::string& text);
  Console& console_;
  std::size_t nameWidth_ = 12;
};

class PlainProgress : public ConversionProgress {
 public:
  explicit PlainProgress(std::FILE* out) : out_(out) {}
  void Started() override;
  void FoundNone() override;
  void Converting(const std::string& name) override;
  void Ended() override;

 private:
  std::FILE* out_;
};

// The notes and the files left, one line each, then the summary: below the
// screen when it ends, or after the plain lines.
void PrintConversionReport(std::FILE* out, const ConversionReport& report);

}  // namespace veltrano
