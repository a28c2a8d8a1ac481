// The two sides of a sync for tests that run it in this process: a fresh data
// directory that is the current directory for the test, and a vdir beside it.
// Slots are written and read through the store, files directly, and a vdir
// file's event is read back with libical through the ical library's reader.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "ical/calendar_reader.h"
#include "ical/local_slot.h"
#include "ical/slot_text.h"
#include "store/day_file.h"
#include "store/fault_seam.h"
#include "store/file_lock.h"
#include "sync/sync_run.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/scratch_directory.h"
#include "tests/sync/child_process.h"
#include "tests/support/found_record.h"

namespace veltrano::sync_test {

inline DayNumber Day(const char* mmddyyyy) { return ParseDate(mmddyyyy); }
constexpr DayNumber kToday = 16078;  // 01-07-2024

// An event as a file shows it: its UID, local day, slot and text.
struct FileEvent {
  std::string uid;
  DayNumber day = 0;
  SlotIndex slot = 0;
  std::string summary;
};

// The book's side, through the store, in the current directory.
inline void PutSlotIn(const std::filesystem::path& data, DayNumber day, SlotIndex slot,
                      const std::string& text) {
  ::veltrano::DataDirectory book(data.string());
  UpdateDayRecord(book, day, [&](DayRecord& record) { record.At(slot).Assign(text); });
}
inline std::string SlotTextIn(const std::filesystem::path& data, DayNumber day, SlotIndex slot) {
  DayRecord record;
  ::veltrano::DataDirectory book(data.string());
  if (FindDayRecordInto(book, day, record) == 0) return "";
  return testing::SlotText(record, slot);
}

// The one event of an iCalendar text, read with libical.
inline std::optional<FileEvent> EventIn(const std::string& content) {
  const auto parsed = ical::ReadCalendar(content, {kToday, kToday}).events;
  if (parsed.size() != 1 || parsed[0].starts.size() != 1) return std::nullopt;
  const auto slot = ical::SlotOfStart(parsed[0].starts[0]);
  return FileEvent{parsed[0].uid, parsed[0].starts[0].day, slot.value_or(0), parsed[0].summary};
}

class SyncWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Data());
    lockTimeout_ = LockTimeout();
  }
  void TearDown() override {
    ClearFileFaults();
    SetLockTimeout(lockTimeout_);
  }

  std::filesystem::path Data() const { return scratch_.path() / "data"; }
  std::string Vdir() const { return (scratch_.path() / "vdir").string(); }

  // `file` of the data directory.
  std::string InData(const std::string& file) const { return (Data() / file).string(); }
  void PutSlot(DayNumber day, SlotIndex slot, const std::string& text) const {
    PutSlotIn(Data(), day, slot, text);
  }
  std::string SlotText(DayNumber day, SlotIndex slot) const { return SlotTextIn(Data(), day, slot); }

  sync::SyncReport Sync() { return Sync(Data()); }
  sync::SyncReport Sync(const std::filesystem::path& data) {
    ::veltrano::DataDirectory book(data.string());
    return sync::RunSync(book, Vdir(), kToday);
  }


  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(Vdir())) return files;
    for (const auto& entry : std::filesystem::directory_iterator(Vdir()))
      if (entry.path().extension() == ".ics" && entry.path().filename().string()[0] != '.')
        files[entry.path().filename()] = ReadWholeFile(entry.path());
    return files;
  }
  void PutFile(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories(Vdir());
    WriteWholeFile(std::filesystem::path(Vdir()) / name, content);
  }
  void RemoveFile(const std::string& name) const { std::filesystem::remove(std::filesystem::path(Vdir()) / name); }

  // The one event of every file, by file name.
  std::map<std::string, FileEvent> FileEvents() const {
    std::map<std::string, FileEvent> events;
    for (const auto& [name, content] : Files()) {
      const auto event = EventIn(content);
      EXPECT_TRUE(event) << name << " holds one event:\n" << content;
      if (event) events[name] = *event;
    }
    return events;
  }
  // The file holding the event of `day` and `slot`; empty when none or several do.
  std::string FileAt(DayNumber day, SlotIndex slot) const {
    std::string found;
    int count = 0;
    for (const auto& [name, event] : FileEvents())
      if (event.day == day && event.slot == slot) found = name, ++count;
    EXPECT_LE(count, 1) << "events at one slot";
    return count == 1 ? found : "";
  }

  // Modification times of the vdir's files, to see that a sync wrote nothing.
  std::map<std::string, std::int64_t> FileTimes() const {
    std::map<std::string, std::int64_t> times;
    for (const auto& entry : std::filesystem::directory_iterator(Vdir())) {
      struct stat info;
      ::stat(entry.path().c_str(), &info);
      times[entry.path().filename()] = info.st_mtim.tv_sec * 1'000'000'000ll + info.st_mtim.tv_nsec;
    }
    return times;
  }

 private:
  testing::ScratchDirectory scratch_{"velcal-sync-run"};
  std::chrono::milliseconds lockTimeout_{};
};

}  // namespace veltrano::sync_test
