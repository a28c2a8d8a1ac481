// vl.dat for tests, as bytes: whole files read and written, day records built
// and read back in the store's own record layout. Invariant: what is read back
// holds only whole records; a file that ends in part of one fails the test
// that reads it, since no writer may leave one behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/day_record.h"

namespace veltrano::testing {

inline std::string ReadFileBytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string RecordBytes(const DayRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The record of `day` with `text` in `slot` and blanks everywhere else.
inline DayRecord MakeRecord(DayNumber day, const std::string& text, SlotIndex slot = 1) {
  DayRecord record = DayRecord::Blank();
  record.SetDay(day);
  record.At(slot).Assign(text);
  return record;
}

// Every record of `file` in file order; none when there is no file.
inline std::vector<DayRecord> StoredRecords(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file);
  EXPECT_EQ(bytes.size() % kRecordSize, 0u) << file << " ends in part of a record";
  std::vector<DayRecord> records(bytes.size() / kRecordSize);
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * kRecordSize);
  return records;
}

// A slot's text without the blanks that pad it.
inline std::string SlotText(const DayRecord& record, SlotIndex slot) {
  const std::string_view text = record.At(slot).View();
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

// Slot `slot` of the one record `file` should hold; empty (and a failure) when
// it holds another number of records.
inline std::string SlotOfOnlyRecord(const std::filesystem::path& file, SlotIndex slot) {
  const std::vector<DayRecord> records = StoredRecords(file);
  EXPECT_EQ(records.size(), 1u) << "one record in " << file;
  return records.size() == 1 ? SlotText(records.front(), slot) : std::string();
}

}  // namespace veltrano::testing
