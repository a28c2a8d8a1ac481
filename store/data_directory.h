// The data directory: the one folder a program keeps its appointments in, as an
// object. It holds the folder open (one descriptor, taken once) and owns what
// lives there: vl.dat and what this copy knows of it (its day index and its
// last save), the in-use markers and the side files (vl.tmp; vl.del and the
// small files of other programs beside them).
//
// How to use it: each program makes one, at start, from the directory it was
// given (the current directory by default), and passes it down by reference:
//
//   DataDirectory data;                     // or DataDirectory data(options.dataPath);
//   FoundRecord found = FindDayRecord(data, day);  // store/day_file.h
//   UpdateDayRecord(data, day, change);
//   ScanDayRecords(data, visit);            // store/record_scan.h
//   DeleteDayRecord(data, record, day);     // store/compaction.h
//   CreateMarker(data, marker, day);        // store/markers.h
//
// Code that works on a file of its own in the directory names it relative to
// directory() with file_ops' *At calls (OpenFileAt, RenameFileAt, RemoveFileAt,
// SyncDirectory), never by a path: another user may swap a name in a shared
// directory between two calls. PathOf gives the name messages use.
// The programs never enter the directory: a path the user gave (a printer
// file, an export) still means what it meant where they started.
// Invariant: vl.dat, vl.tmp and the markers are opened relative to the one
// descriptor taken when the object was made.
#pragma once

#include <memory>
#include <string>

#include "store/file_ops.h"

namespace veltrano {

inline constexpr const char* kDayFileName = "vl.dat";
// The copy that compaction writes whole before it renames it over vl.dat is
// named by this and a suffix of its own; the bare name is what earlier
// versions used, cleared like a leftover copy.
inline constexpr const char* kCompactionFilePrefix = "vl.tmp.";
inline constexpr const char* kCompactionFileName = "vl.tmp";

// What a layer above keeps of a directory between calls (this copy's memory of
// its vl.dat, store/file_memory.h). The directory holds it without knowing what
// it is: it lives as long as the descriptor it describes, and the directory
// never includes the index.
class DirectoryKeeping {
 public:
  virtual ~DirectoryKeeping() = default;
};

class DataDirectory {
 public:
  // Opens `path` as a directory, each link on the way under the owner rule
  // (store/named_path.h); throws IoError when that fails.
  explicit DataDirectory(const std::string& path = ".");
  explicit DataDirectory(Directory directory);
  ~DataDirectory();
  // Markers and the store hold on to it: it stays where it was made.
  DataDirectory(const DataDirectory&) = delete;
  DataDirectory& operator=(const DataDirectory&) = delete;

  const Directory& directory() const { return directory_; }
  const std::string& path() const { return directory_.path(); }
  // `name` in this directory as messages (and tests) name it: the bare name
  // in ".", else path/name.
  std::string PathOf(const std::string& name) const { return directory_.NameOf(name); }
  std::string DayFilePath() const { return PathOf(kDayFileName); }

  // What this copy knows of vl.dat, made at the first lookup or save
  // (DayFileMemory, store/file_memory.h).
  std::unique_ptr<DirectoryKeeping>& keeping() { return keeping_; }

 private:
  Directory directory_;
  std::unique_ptr<DirectoryKeeping> keeping_;
};

// The data directory at `path`, or why it cannot be opened or searched
// ("path: cause", a link refused by the owner rule included), for a program
// that says it itself.
struct DataDirectoryOpening {
  std::unique_ptr<DataDirectory> data;
  std::string failure;
};
DataDirectoryOpening OpenDataDirectory(const std::string& path);

}  // namespace veltrano
