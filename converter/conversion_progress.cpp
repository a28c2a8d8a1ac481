// Screen progress writes in black on cyan over the converter's image and shows
// each step at once; plain progress flushes each line, so a script's log is
// current even if the run is cut short.
#include "converter/conversion_progress.h"

#include <algorithm>

#include "console/screen_images.h"
#include "text/quoted_input.h"

namespace veltrano {
namespace {

constexpr const char* kStarted = "Conversion Started . . .";
constexpr const char* kConverting = "Converting File: ";
constexpr const char* kEnded = "Conversion Ended . . .";
constexpr const char* kNone = "No old day files (*.apt) here: nothing to convert.";

}  // namespace

void ScreenProgress::WriteAt(int row, int col, const std::string& text) {
  Screen& screen = console_.screen;
  screen.Locate(row, col);
  screen.Print(text);
  console_.Refresh();
}

void ScreenProgress::Started() {
  Screen& screen = console_.screen;
  screen.Clear();
  screen.Locate(1, 1);
  ShowScreen(console_, images::ConverterScreen, kPresentationColour);
  screen.SetColour(0, 3);
  WriteAt(3, 2, kStarted);
}

void ScreenProgress::FoundNone() {
  console_.screen.SetColour(7, 0);
  console_.screen.Clear();
  console_.Refresh();
}

// The name in a field of 12 (an old 8.3 name fits), or wider where an earlier
// longer name must be covered.
void ScreenProgress::Converting(const std::string& name) {
  nameWidth_ = std::max(nameWidth_, name.size());
  WriteAt(5, 2, kConverting + name + std::string(nameWidth_ - name.size(), ' '));
}

void ScreenProgress::Ended() {
  WriteAt(7, 2, kEnded);
  MakeWayForMessages();
}

void ScreenProgress::MakeWayForMessages() {
  console_.screen.Locate(9, 1);
  console_.screen.SetColour(7, 0);
  console_.Refresh();
}

void PlainProgress::Started() {
  std::fprintf(out_, "%s\n", kStarted);
  std::fflush(out_);
}

void PlainProgress::FoundNone() {
  std::fprintf(out_, "%s\n", kNone);
  std::fflush(out_);
}

void PlainProgress::Converting(const std::string& name) {
  std::fprintf(out_, "%s%s\n", kConverting, ShownName(name).c_str());
  std::fflush(out_);
}

void PlainProgress::Ended() {
  std::fprintf(out_, "%s\n", kEnded);
  std::fflush(out_);
}

void PrintConversionReport(std::FILE* out, const ConversionReport& report) {
  for (const FileNote& note : report.notes) {
    std::fprintf(out, "%s: %s\n", ShownName(note.name).c_str(), note.why.c_str());
  }
  for (const FileNote& left : report.left) {
    std::fprintf(out, "%s: not converted, left in place: %s\n", ShownName(left.name).c_str(),
                 left.why.c_str());
  }
  if (report.FoundAny()) std::fprintf(out, "%s\n", ConversionSummary(report).c_str());
  std::fflush(out);
}

}  // namespace veltrano
