// Days in range, by lookup or by one pass. Up to kLookupDays days are looked
// up under one lock through the index (vl.idx at the start, then the records
// of the days in range only); beyond that the single sequential pass reads
// less than the lookups would seek.
#include "velcal/day_slots.h"

#include <algorithm>
#include <bitset>
#include <memory>

#include "store/day_file.h"
#include "store/record_scan.h"

namespace veltrano::velcal {
namespace {

constexpr int kLookupDays = 400;
constexpr int kDayNumbers = 65536;

int DayKey(DayNumber day) { return day + 32768; }

void Collect(const DayRecord& record, std::vector<FilledSlot>& slots) {
  for (SlotIndex k = 1; k <= kSlotCount; ++k) {
    if (record.At(k).IsFilled()) slots.push_back({record.Day(), k, record.At(k)});
  }
}

std::vector<FilledSlot> LookUpEach(DataDirectory& data, const DayRange& range) {
  std::vector<FilledSlot> slots;
  VisitDays(data, range.first, range.last, [&](const DayRecord& record) {
    if (IsBookDay(record.Day())) Collect(record, slots);
    return true;
  });
  return slots;
}

// Only the filled slots are kept, so memory follows the appointments, not the file.
std::vector<FilledSlot> ScanOnce(DataDirectory& data, const DayRange& range) {
  std::vector<FilledSlot> slots;
  auto seen = std::make_unique<std::bitset<kDayNumbers>>();
  ScanDayRecords(data, [&](int, const DayRecord& record) {
    const DayNumber day = record.Day();
    if (IsBookDay(day) && range.Contains(day) && !seen->test(DayKey(day))) {
      seen->set(DayKey(day));
      Collect(record, slots);
    }
    return true;
  });
  const auto byDay = [](const FilledSlot& a, const FilledSlot& b) { return a.day < b.day; };
  if (!std::is_sorted(slots.begin(), slots.end(), byDay)) {
    std::stable_sort(slots.begin(), slots.end(), byDay);
  }
  return slots;
}

}  // namespace

std::optional<FilledSlot> FirstFilledSlot(DataDirectory& data, const DayRange& range,
                                          const std::function<bool(const FilledSlot&)>& wanted) {
  std::optional<FilledSlot> found;
  if (range.last < range.first) return found;
  VisitDays(data, range.first, range.last, [&](const DayRecord& record) {
    if (!IsBookDay(record.Day())) return true;
    for (SlotIndex k = 1; k <= kSlotCount && !found; ++k) {
      const FilledSlot slot{record.Day(), k, record.At(k)};
      if (record.At(k).IsFilled() && wanted(slot)) found = slot;
    }
    return !found;
  });
  return found;
}

std::vector<FilledSlot> FilledSlotsIn(DataDirectory& data, const DayRange& range) {
  if (range.last < range.first) return {};
  if (range.last - range.first < kLookupDays) return LookUpEach(data, range);
  return ScanOnce(data, range);
}

}  // namespace veltrano::velcal
