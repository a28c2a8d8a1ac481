// The pass: list, then for each name: tell its day, read it, place it, delete
// it. A name that names no storable day is left before anything is read.
#include "converter/conversion.h"

#include "converter/converted_day_placement.h"
#include "converter/old_day_file.h"
#include "store/file_ops.h"

namespace veltrano {
namespace {

constexpr const char* kLongerNote = "longer than 65 records: converted from its first 65";
constexpr const char* kAlreadyNote = "already in vl.dat from an earlier run: old file deleted";
constexpr const char* kOtherDataReason = "vl.dat already holds this day with other appointments";

void ConvertOne(const std::string& fileName, const std::string& name, ConversionReport& report) {
  std::string why;
  const std::optional<DayNumber> day = OldFileDay(name, why);
  if (!day) {
    report.left.push_back({name, why});
    return;
  }
  const OldDayContent content = ReadOldDayFile(name, *day);
  const Placement placement = PlaceConvertedDay(fileName, content.record);
  if (placement == Placement::DayHasOtherData) {
    report.left.push_back({name, kOtherDataReason});
    return;
  }
  RemoveFile(name);
  ++report.converted;
  if (placement == Placement::AlreadyThere) report.notes.push_back({name, kAlreadyNote});
  if (content.longer) report.notes.push_back({name, kLongerNote});
}

}  // namespace

ConversionReport ConvertOldDayFiles(const std::string& fileName, ConversionProgress& progress) {
  progress.Started();
  const std::vector<std::string> names = ListOldDayFiles();
  ConversionReport report;
  if (names.empty()) {
    progress.FoundNone();
    return report;
  }
  for (const std::string& name : names) {
    progress.Converting(name);
    ConvertOne(fileName, name, report);
  }
  progress.Ended();
  return report;
}

}  // namespace veltrano
