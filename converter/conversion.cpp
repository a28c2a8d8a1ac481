// The pass: list, then for each name: tell its day, read it, place it, delete
// it. A name that names no storable day is left before anything is read.
#include "converter/conversion.h"

#include "converter/converted_day_placement.h"
#include "store/file_ops.h"

namespace veltrano {
namespace {

constexpr const char* kLongerNote = "longer than 65 records: converted from its first 65";
constexpr const char* kAlreadyNote = "already in vl.dat from an earlier run: old file deleted";
constexpr const char* kOtherDataReason = "vl.dat already holds this day with other appointments";
constexpr const char* kReplacedReason =
    "replaced by another file while it was converted: the day as read is in vl.dat, the file "
    "now there is left";

void NoteContent(const std::string& name, const OldDayContent& content, ConversionReport& report) {
  constexpr std::size_t kFullBytes = static_cast<std::size_t>(kOldRecordCount) * kOldRecordSize;
  if (content.longer) report.notes.push_back({name, kLongerNote});
  if (content.bytes < kFullBytes) report.notes.push_back({name, ShortFileNote(content.bytes)});
}

void ConvertOne(DataDirectory& data, const ListedOldFile& file, ConversionReport& report) {
  std::string why;
  const std::optional<DayNumber> day = OldFileDay(file.name, why);
  if (!day) {
    report.left.push_back({file.name, why});
    return;
  }
  const OldFileReading reading = ReadOldDayFile(file, *day);
  if (!reading.content) {
    report.left.push_back({file.name, reading.refused});
    return;
  }
  const Placement placement = PlaceConvertedDay(data, reading.content->record);
  if (placement == Placement::DayHasOtherData) {
    report.left.push_back({file.name, kOtherDataReason});
    return;
  }
  const bool appended = placement == Placement::Appended;
  ++(appended ? report.converted : report.alreadyStored);
  if (!appended) report.notes.push_back({file.name, kAlreadyNote});
  NoteContent(file.name, *reading.content, report);
  if (RemoveListedFile(file) == Removal::Replaced) report.left.push_back({file.name, kReplacedReason});
}

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ConversionReport ConvertOldDayFiles(DataDirectory& data, ConversionProgress& progress) {
  progress.Started();
  const OldFileListing listing = ListOldDayFiles();
  ConversionReport report;
  report.left = listing.refused;
  if (listing.files.empty() && listing.refused.empty()) {
    progress.FoundNone();
    return report;
  }
  for (const ListedOldFile& file : listing.files) {
    progress.Converting(file.name);
    ConvertOne(data, file, report);
  }
  progress.Ended();
  return report;
}

std::string ConversionSummary(const ConversionReport& report) {
  std::string summary = Counted(report.converted, "day converted", "days converted");
  if (report.alreadyStored > 0) {
    summary += ", " + Counted(report.alreadyStored, "old copy of a day already in vl.dat deleted",
                              "old copies of days already in vl.dat deleted");
  }
  if (!report.left.empty()) {
    summary += ", " + Counted(static_cast<int>(report.left.size()), "file left in place",
                              "files left in place");
  }
  return summary + ".";
}

}  // namespace veltrano
