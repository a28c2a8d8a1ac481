// The day index: a table of first records by DayNumber, the record count, the
// day word of the last record, and the state of the file it describes. A file
// that grew is read only past the records known; any other change than growth
// or an in-place save is a rebuild.
#include "store/day_index.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "store/io_error.h"
#include "store/record_io.h"
#include "store/record_scan.h"

namespace veltrano {
namespace {

constexpr std::size_t kPossibleDays = 1 << 16;
constexpr int kScannedLookups = 4;

std::size_t TableEntry(DayNumber day) { return static_cast<std::size_t>(day - InvalidDayNumber); }

}  // namespace

DayIndex::DayIndex() = default;

int DayIndex::Refresh(const FileHandle& file, const FileState& now) {
  if (!state_ || !state_->SameFile(now) || now.size < state_->size) return Rebuild(file, now);
  if (state_->Unchanged(now)) return count_;
  if (!Extend(file, now)) return Rebuild(file, now);
  return count_;
}

int DayIndex::Rebuild(const FileHandle& file, const FileState& now) {
  Clear();
  ScanRecordsIn(file, now.size, [&](int recordNumber, const DayRecord& record) {
    Learn(recordNumber, record.Day());
    kept_.Keep(recordNumber, record);
    return true;
  });
  state_ = now;
  kept_.MarkComplete(count_);
  return count_;
}

// Another copy appended, or saved in place: the records already known are the
// same ones exactly when the last of them still holds its day word (a file
// replaced in place by another, or a new file on a reused inode, almost never
// does), so only the records past them are read.
bool DayIndex::Extend(const FileHandle& file, const FileState& now) {
  kept_.Clear();  // another copy wrote: which records, nothing says
  if (!LastKnownDayStillThere(file)) return false;
  const int count = CheckedRecordCount(file, now.size);
  // A damaged partial tail that has been filled out since keeps its day word,
  // so the records known stay known and only the new ones are read.
  ScanRecordsIn(
      file, now.size,
      [this](int recordNumber, const DayRecord& record) {
        Learn(recordNumber, record.Day());
        return true;
      },
      count_ + 1);
  if (count_ != count) return false;
  state_ = now;
  return true;
}

bool DayIndex::LastKnownDayStillThere(const FileHandle& file) const {
  if (count_ == 0) return true;
  std::array<std::uint8_t, 2> word{};
  if (ReadAt(file, word.data(), word.size(), RecordOffset(count_)) != word.size()) return false;
  return DayFromWordBytes(word[0], word[1]) == lastDay_;
}

// A program that looks up a day or two (velcal) scans the day words; one that
// looks up more gets the table, built once from them.
int DayIndex::FirstRecordOf(DayNumber day) const {
  if (day == EmptiedRecordDay) return 0;
  if (first_.empty() && ++lookups_ <= kScannedLookups) {
    const auto found = std::find(days_.begin(), days_.end(), day);
    return found == days_.end() ? 0 : static_cast<int>(found - days_.begin()) + 1;
  }
  if (first_.empty()) BuildTable();
  return first_[TableEntry(day)];
}

std::vector<int> DayIndex::FirstRecordsIn(int first, int last) const {
  std::vector<int> records(static_cast<std::size_t>(std::max(last - first + 1, 0)), 0);
  if (records.empty()) return records;
  for (std::size_t r = 0; r < days_.size(); ++r) {
    const int day = days_[r];
    if (day < first || day > last || day == EmptiedRecordDay) continue;
    int& found = records[static_cast<std::size_t>(day - first)];
    if (found == 0) found = static_cast<int>(r + 1);
  }
  return records;
}

void DayIndex::BuildTable() const {
  first_.assign(kPossibleDays, 0);
  for (std::size_t r = days_.size(); r-- > 0;) {
    if (days_[r] != EmptiedRecordDay) first_[TableEntry(days_[r])] = static_cast<std::int32_t>(r + 1);
  }
}

void DayIndex::NoteWrite(int recordNumber, const DayRecord& record, const FileState& after) {
  if (!state_) return;  // nothing known to keep up to date: the next Refresh rebuilds
  const bool appended = recordNumber > count_;
  if (appended) Learn(recordNumber, record.Day());
  state_ = after;
  if (!Keeping()) {
    kept_.Clear();
    return;
  }
  kept_.Keep(recordNumber, record);
  if (appended && kept_.Complete()) kept_.MarkComplete(count_);
}

void DayIndex::LearnWritten(int recordNumber, const DayRecord& record) {
  Learn(recordNumber, record.Day());
  kept_.Keep(recordNumber, record);
}

void DayIndex::AdoptWritten(const FileState& now) {
  state_ = now;
  kept_.MarkComplete(count_);
}

bool DayIndex::KeptRecord(int recordNumber, DayRecord& record) const {
  if (!Keeping() || !kept_.Has(recordNumber)) return false;
  record = kept_.RecordAt(recordNumber);
  return true;
}

void DayIndex::Keep(int recordNumber, const DayRecord& record) {
  if (Keeping()) kept_.Keep(recordNumber, record);
}

const KeptDays* DayIndex::KeptTexts() const {
  return Keeping() && kept_.Complete() ? &kept_ : nullptr;
}

void DayIndex::Forget() { Clear(); }

void DayIndex::Adopt(std::vector<DayNumber> days, const FileState& now) {
  Clear();
  days_ = std::move(days);
  count_ = static_cast<int>(days_.size());
  lastDay_ = days_.empty() ? 0 : days_.back();
  state_ = now;
}

void DayIndex::AdoptTexts(KeptDays texts) {
  if (!Keeping() || !texts.Complete()) return;
  kept_ = std::move(texts);
  kept_.MarkComplete(count_);
}

std::size_t DayIndex::MemoryBytes() const {
  return sizeof(*this) + first_.capacity() * sizeof(first_[0]) + days_.capacity() * sizeof(days_[0]) +
         kept_.MemoryBytes() - sizeof(kept_);
}

// Records are learned in file order, so the first one seen for a day stays.
void DayIndex::Learn(int recordNumber, DayNumber day) {
  if (!first_.empty()) {
    auto& first = first_[TableEntry(day)];
    if (day != EmptiedRecordDay && first == 0) first = recordNumber;
  }
  if (days_.size() < static_cast<std::size_t>(recordNumber)) days_.resize(static_cast<std::size_t>(recordNumber));
  days_[static_cast<std::size_t>(recordNumber - 1)] = day;
  count_ = recordNumber;
  lastDay_ = day;
}

void DayIndex::Clear() {
  // The table is made again from the day words when lookups need it.
  first_.clear();
  lookups_ = 0;
  kept_.Clear();
  state_.reset();
  days_.clear();
  count_ = 0;
  lastDay_ = 0;
}

}  // namespace veltrano
