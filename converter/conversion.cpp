// The pass: list, then chunk by chunk: tell each name's day and read it, write
// the chunk's days through the store's batch (one lock hold and one sync per
// part, not per day), then delete the old files of the days written. A name
// that names no storable day is left before anything is read.
#include "converter/conversion.h"

#include <cstring>

#include "store/day_batch.h"
#include "store/file_ops.h"
#include "store/io_error.h"

namespace veltrano {
namespace {

constexpr const char* kAlreadyNote = "already in vl.dat from an earlier run: old file deleted";
constexpr const char* kOtherDataReason = "vl.dat already holds this day with other appointments";
constexpr const char* kReplacedReason =
    "replaced by another file while it was converted: the day as read is in vl.dat, the file "
    "now there is left";

std::string LongerNote() {
  const std::string lines = std::to_string(kOldRecordCount);
  return "longer than " + lines + " lines: converted from its first " + lines;
}

// Old files read before their days are written: a few megabytes at most, and
// the progress never waits long for the next name.
constexpr std::size_t kChunkFiles = 512;

enum class Placement {
  Appended,         // written as a new record
  AlreadyThere,     // the day's record is byte for byte this one (an interrupted run)
  DayHasOtherData,  // the day's record differs; nothing written
};

// One old file read, and what the batch found for its day under the lock.
struct ReadDay {
  ListedOldFile file;
  OldDayContent content;
  Placement placement = Placement::Appended;
};

bool SameBytes(const DayRecord& a, const DayRecord& b) {
  return std::memcmp(&a, &b, sizeof(DayRecord)) == 0;
}

// The batch hands a day without a record over blank with word 0: only then is
// the converted record put in; a record already there is judged, never changed.
DayChange PlaceConverted(ReadDay& read) {
  return [&read](DayRecord& record) {
    if (record.Day() == EmptiedRecordDay) {
      record = read.content.record;
      read.placement = Placement::Appended;
      return;
    }
    read.placement = SameBytes(record, read.content.record) ? Placement::AlreadyThere
                                                            : Placement::DayHasOtherData;
  };
}

void NoteContent(const std::string& name, const OldDayContent& content, ConversionReport& report) {
  constexpr std::size_t kFullBytes = static_cast<std::size_t>(kOldRecordCount) * kOldRecordSize;
  if (content.longer) report.notes.push_back({name, LongerNote()});
  if (content.bytes < kFullBytes) report.notes.push_back({name, ShortFileNote(content.bytes)});
}

// The day is synced in vl.dat (or was there already): its old file may go.
void Finish(const Directory& directory, const ReadDay& read, ConversionReport& report) {
  const std::string& name = read.file.name;
  if (read.placement == Placement::DayHasOtherData) {
    report.left.push_back({name, kOtherDataReason});
    return;
  }
  const bool appended = read.placement == Placement::Appended;
  ++(appended ? report.converted : report.alreadyStored);
  if (!appended) report.notes.push_back({name, kAlreadyNote});
  NoteContent(name, read.content, report);
  if (RemoveListedFile(directory, read.file) == Removal::Replaced) report.left.push_back({name, kReplacedReason});
}

// Tells the day and reads the file; false (and the name left, with why) when
// there is nothing to convert.
bool ReadOne(const Directory& directory, const ListedOldFile& file, std::vector<ReadDay>& chunk,
             ConversionReport& report) {
  const OldFileDayReading day = OldFileDay(file.name);
  if (!day.day) {
    report.left.push_back({file.name, day.failure});
    return false;
  }
  OldFileReading reading = ReadOldDayFile(directory, file, *day.day);
  if (!reading.content) {
    report.left.push_back({file.name, reading.failure});
    return false;
  }
  chunk.push_back(ReadDay{file, *reading.content});
  return true;
}

// Writes the chunk's days and finishes each one written. A disk that is full
// (or a file-size limit) for the whole chunk may still take some of its days:
// they are then written one by one until one does not fit, so every day that
// fits is converted and the failure names the first that did not.
void WriteChunk(DataDirectory& data, std::vector<ReadDay>& chunk,
                ConversionReport& report) {
  DayChanges changes;
  for (ReadDay& read : chunk) changes.Add(read.content.record.Day(), PlaceConverted(read));
  std::size_t finished = 0;
  const auto finishWritten = [&](std::size_t written) {
    for (; finished < written; ++finished) Finish(data.directory(), chunk[finished], report);
  };
  try {
    UpdateDayRecords(data, changes);
  } catch (const IoError& error) {
    finishWritten(changes.Written());
    if (error.number() != kErrorDiskFull) throw;
    for (std::size_t i = finished; i < chunk.size(); ++i) {
      DayChanges one;
      one.Add(changes.DayAt(i), PlaceConverted(chunk[i]));
      UpdateDayRecords(data, one);
      finishWritten(i + 1);
    }
  }
  finishWritten(chunk.size());
  chunk.clear();
}

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

ConversionReport ConvertOldDayFiles(DataDirectory& data, ConversionProgress& progress) {
  progress.Started();
  const OldFileListing listing = ListOldDayFiles(data.directory());
  ConversionReport report;
  report.left = listing.refused;
  if (listing.files.empty() && listing.refused.empty()) {
    progress.FoundNone();
    return report;
  }
  std::vector<ReadDay> chunk;
  chunk.reserve(std::min(kChunkFiles, listing.files.size()));
  for (const ListedOldFile& file : listing.files) {
    progress.Converting(file.name);
    if (ReadOne(data.directory(), file, chunk, report) && chunk.size() == kChunkFiles) {
      WriteChunk(data, chunk, report);
    }
  }
  WriteChunk(data, chunk, report);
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
