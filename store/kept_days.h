// The texts of vl.dat's records as this copy last read or wrote them, so that a
// move to a day already seen and a search over an unchanged file read nothing:
// for each record kept, its day and the filled slots' texts without their
// trailing blanks (a record with no text costs a few bytes, a line of text its
// length). Kept by the day index (store/day_index.h), which fills it from its
// full pass (or a compaction's), adds what lookups read and this copy writes,
// and drops it on any change of the file it cannot follow.
// Invariant: a kept record, given back padded with blanks, is byte for byte the
// record as it stood in the file when it was kept; Complete() means every
// record of the file is kept, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/day_record.h"

namespace veltrano {

class KeptDays {
 public:
  void Clear();
  // Keeps `record` as record `recordNumber` (replacing what was kept of it).
  void Keep(int recordNumber, const DayRecord& record);
  // The same from the texts alone: BeginRecord, then AddText for each filled
  // slot in slot order (its text without trailing blanks, 1..67 bytes).
  void BeginRecord(int recordNumber, DayNumber day);
  void AddText(SlotIndex slot, std::string_view text);
  // For a store of texts made elsewhere (vl.idx's): TakePool on an empty
  // KeptDays, then AddPooledText for a text that lies at `start` in it.
  void TakePool(std::string pool) { pool_ = std::move(pool); }
  std::string_view Pool() const { return pool_; }
  void AddPooledText(SlotIndex slot, std::size_t start, std::size_t length);
  // The file holds exactly records 1..count, all kept.
  void MarkComplete(int count);
  bool Complete() const { return complete_; }

  bool Has(int recordNumber) const;
  // The kept record, blank-padded as stored. Only for Has(recordNumber).
  DayRecord RecordAt(int recordNumber) const;

  // Every filled slot of every kept record, in record and slot order:
  // visit(recordNumber, day, slot, text without its trailing blanks).
  template <class Visit>
  void ForEachText(Visit&& visit) const {
    for (std::size_t r = 0; r < records_.size(); ++r) {
      const Entry& entry = records_[r];
      for (std::uint32_t t = entry.firstText; t < entry.firstText + entry.texts; ++t) {
        const TextRef& ref = texts_[t];
        visit(static_cast<int>(r + 1), entry.day, static_cast<SlotIndex>(ref.slot),
              std::string_view(pool_.data() + ref.start, ref.length));
      }
    }
  }

  // Every kept record in record order: onRecord(recordNumber, day, texts),
  // then onText(slot, text) for each of its `texts` texts in slot order.
  template <class OnRecord, class OnText>
  void ForEachRecordTexts(OnRecord&& onRecord, OnText&& onText) const {
    for (std::size_t r = 0; r < records_.size(); ++r) {
      const Entry& entry = records_[r];
      onRecord(static_cast<int>(r + 1), entry.day, static_cast<int>(entry.texts));
      for (std::uint32_t t = entry.firstText; t < entry.firstText + entry.texts; ++t) {
        const TextRef& ref = texts_[t];
        onText(static_cast<SlotIndex>(ref.slot), std::string_view(pool_.data() + ref.start, ref.length));
      }
    }
  }

  // Every kept record's day word, in record order: visit(recordNumber, day).
  template <class Visit>
  void ForEachDay(Visit&& visit) const {
    for (std::size_t r = 0; r < records_.size(); ++r) visit(static_cast<int>(r + 1), records_[r].day);
  }

  // The texts that hold `word` (not empty), in record and slot order, found by
  // one scan over all the kept bytes: visit(day, text).
  template <class Visit>
  void ForEachTextHolding(std::string_view word, Visit&& visit) const {
    ForEachSlotHolding(word, [&](DayNumber day, SlotIndex, std::string_view text) { visit(day, text); });
  }
  // The same with the slot: visit(day, slot, text).
  template <class Visit>
  void ForEachSlotHolding(std::string_view word, Visit&& visit) const {
    for (const std::uint32_t t : TextsHolding(word)) {
      const TextRef& ref = texts_[t];
      visit(records_[static_cast<std::size_t>(ref.record - 1)].day, static_cast<SlotIndex>(ref.slot),
            std::string_view(pool_.data() + ref.start, ref.length));
    }
  }

  // Bytes held: the texts, a few bytes a text and a few a record.
  std::size_t MemoryBytes() const;

 private:
  struct TextRef {
    std::uint32_t start;  // in pool_, ascending with the index
    std::int32_t record;  // 0 once the record has been kept again
    std::uint8_t slot;
    std::uint8_t length;
  };
  // Indexes in texts_ of the texts holding `word`, in record and slot order.
  std::vector<std::uint32_t> TextsHolding(std::string_view word) const;
  struct Entry {
    std::uint32_t firstText = 0;  // in texts_
    std::uint8_t texts = 0;
    bool kept = false;
    DayNumber day = 0;
  };
  // Drops the space of texts no record uses any more once it outweighs the rest.
  void CompactIfWasteful();

  std::string pool_;
  std::vector<TextRef> texts_;
  std::vector<Entry> records_;  // by record number - 1
  std::size_t unusedTexts_ = 0;
  bool complete_ = false;
  int current_ = 0;  // the record BeginRecord started
};

}  // namespace veltrano
