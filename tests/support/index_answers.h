// The answers of a copy that starts afresh on a data directory (the deletion
// list, the first record of some days, every record's texts), through the
// store and vl.idx, beside the same answers made here from vl.dat's bytes by
// a full pass without the store: after any writer the two must be equal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_directory.h"
#include "store/day_file.h"
#include "store/day_record.h"
#include "tests/support/day_file_bytes.h"
#include "tests/support/found_record.h"

namespace veltrano::testing {

// What a copy answers: the deletion list (every day word in file order), the
// first record of each day asked for, and every record's texts.
struct Answers {
  std::vector<DayNumber> days;
  std::map<int, std::string> firstRecords;  // day -> record bytes ("" when none)
  std::string texts;                        // "record:slot:text" lines

  bool operator==(const Answers&) const = default;
};

inline std::string TextLine(int record, SlotIndex slot, std::string_view text) {
  return std::to_string(record) + ":" + std::to_string(slot) + ":" + std::string(text) + "\n";
}

// The answers of a full pass over the bytes of vl.dat, made here without the
// store. A writer killed inside a write can leave a partial last record: one
// that holds more than half a record counts, completed with blanks (as every
// copy reads it); a shorter tail is no record.
inline Answers FullPass(const std::string& bytes, const std::set<int>& asked) {
  Answers answers;
  const std::size_t tail = bytes.size() % kRecordSize;
  const std::size_t count = bytes.size() / kRecordSize + (2 * tail > kRecordSize ? 1 : 0);
  for (int day : asked) answers.firstRecords[day] = "";
  for (std::size_t r = 0; r < count; ++r) {
    DayRecord record = DayRecord::Blank();
    std::memcpy(&record, bytes.data() + r * kRecordSize, std::min<std::size_t>(kRecordSize, bytes.size() - r * kRecordSize));
    answers.days.push_back(record.Day());
    const auto asking = answers.firstRecords.find(record.Day());
    if (record.Day() != 0 && asking != answers.firstRecords.end() && asking->second.empty()) {
      asking->second = RecordBytes(record);
    }
    for (SlotIndex k = 1; k <= kSlotCount; ++k) {
      const std::size_t length = TextLength(record.At(k));
      if (length > 0) answers.texts += TextLine(static_cast<int>(r + 1), k, record.At(k).View().substr(0, length));
    }
  }
  return answers;
}

// The answers of the copy `data` (what it knows of the file kept).
inline Answers AnswersOf(DataDirectory& data, const std::set<int>& asked) {
  Answers answers;
  answers.days = StoredDays(data);
  for (int day : asked) {
    DayRecord record;
    answers.firstRecords[day] = FindDayRecordInto(data, static_cast<DayNumber>(day), record) != 0 ? RecordBytes(record) : "";
  }
  VisitKeptTexts(data, [&](const KeptDays& kept) {
    kept.ForEachText([&](int record, DayNumber, SlotIndex slot, std::string_view text) {
      answers.texts += TextLine(record, slot, text);
    });
  });
  return answers;
}

// The answers of a copy that starts now on the directory (a new DataDirectory).
inline Answers ThroughStore(const std::string& path, const std::set<int>& asked) {
  DataDirectory data(path);
  return AnswersOf(data, asked);
}

// What a new copy reads to learn every day's place (the kernel's count of
// this process's reads).
inline std::uint64_t BytesReadAtStart(const std::string& path) {
  const auto readSoFar = [] {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
      if (key == "rchar:") return value;
    }
    return std::uint64_t{0};
  };
  DataDirectory data(path);
  const std::uint64_t before = readSoFar();
  (void)StoredDays(data);
  return readSoFar() - before;
}

}  // namespace veltrano::testing
