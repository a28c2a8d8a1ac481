// Kept records as texts in one pool. A record kept again gets its texts at the
// pool's end; the old ones are left unused until they outweigh the used ones,
// and then the pool is written anew in record order.
#include "store/kept_days.h"

#include <algorithm>
#include <utility>

namespace veltrano {

void KeptDays::Clear() {
  pool_.clear();
  texts_.clear();
  records_.clear();
  unusedTexts_ = 0;
  complete_ = false;
  current_ = 0;
}

void KeptDays::Keep(int recordNumber, const DayRecord& record) {
  BeginRecord(recordNumber, record.Day());
  const TextSlots found = FindTextSlots(record);
  for (int i = 0; i < found.count; ++i) {
    const std::uint8_t k = found.slot[static_cast<std::size_t>(i)];
    AddText(k, std::string_view(record.At(k).text.data(), found.length[static_cast<std::size_t>(i)]));
  }
}

void KeptDays::BeginRecord(int recordNumber, DayNumber day) {
  CompactIfWasteful();
  const auto index = static_cast<std::size_t>(recordNumber - 1);
  if (records_.size() <= index) records_.resize(index + 1);
  Entry& entry = records_[index];
  if (entry.kept) {
    unusedTexts_ += entry.texts;
    for (std::uint32_t t = entry.firstText; t < entry.firstText + entry.texts; ++t) {
      texts_[t].record = 0;
    }
  }
  entry = Entry{static_cast<std::uint32_t>(texts_.size()), 0, true, day};
  current_ = recordNumber;
}

void KeptDays::AddText(SlotIndex slot, std::string_view text) {
  Entry& entry = records_[static_cast<std::size_t>(current_ - 1)];
  texts_.push_back(TextRef{static_cast<std::uint32_t>(pool_.size()), current_,
                           static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(text.size())});
  pool_.append(text);
  ++entry.texts;
}

void KeptDays::AddPooledText(SlotIndex slot, std::size_t start, std::size_t length) {
  Entry& entry = records_[static_cast<std::size_t>(current_ - 1)];
  texts_.push_back(TextRef{static_cast<std::uint32_t>(start), current_, static_cast<std::uint8_t>(slot),
                           static_cast<std::uint8_t>(length)});
  ++entry.texts;
}

void KeptDays::MarkComplete(int count) {
  records_.resize(static_cast<std::size_t>(count));
  complete_ = true;
}

bool KeptDays::Has(int recordNumber) const {
  const auto index = static_cast<std::size_t>(recordNumber - 1);
  return recordNumber >= 1 && index < records_.size() && records_[index].kept;
}

DayRecord KeptDays::RecordAt(int recordNumber) const {
  const Entry& entry = records_[static_cast<std::size_t>(recordNumber - 1)];
  DayRecord record = DayRecord::Blank();
  record.SetDay(entry.day);
  for (std::uint32_t t = entry.firstText; t < entry.firstText + entry.texts; ++t) {
    const TextRef& ref = texts_[t];
    record.At(ref.slot).Assign(std::string_view(pool_.data() + ref.start, ref.length));
  }
  return record;
}

// A hit that runs past its text's end (or lies outside every text) is none; after a hit the scan goes on at
// the next text (each slot counts once). Texts kept again after the full pass
// lie at the pool's end, out of record order: the hits are sorted when any is.
std::vector<std::uint32_t> KeptDays::TextsHolding(std::string_view word) const {
  std::vector<std::uint32_t> hits;
  const std::string_view pool(pool_);
  bool inOrder = true;
  std::size_t from = 0;
  for (std::size_t at; (at = pool.find(word, from)) != std::string_view::npos;) {
    const auto after = std::upper_bound(texts_.begin(), texts_.end(), at,
                                        [](std::size_t place, const TextRef& ref) { return place < ref.start; });
    // A pool taken from elsewhere may hold other bytes before its first text.
    if (after == texts_.begin()) {
      from = at + 1;
      continue;
    }
    const auto t = static_cast<std::uint32_t>(after - texts_.begin() - 1);
    const TextRef& ref = texts_[t];
    const std::size_t end = ref.start + ref.length;
    if (at + word.size() > end) {
      from = at + 1;
      continue;
    }
    from = end;
    if (ref.record == 0) continue;
    if (!hits.empty() && texts_[hits.back()].record > ref.record) inOrder = false;
    hits.push_back(t);
  }
  if (!inOrder) {
    std::stable_sort(hits.begin(), hits.end(), [&](std::uint32_t a, std::uint32_t b) {
      return std::pair(texts_[a].record, texts_[a].slot) < std::pair(texts_[b].record, texts_[b].slot);
    });
  }
  return hits;
}

std::size_t KeptDays::MemoryBytes() const {
  return sizeof(*this) + pool_.capacity() + texts_.capacity() * sizeof(TextRef) +
         records_.capacity() * sizeof(Entry);
}

void KeptDays::CompactIfWasteful() {
  if (unusedTexts_ < 1024 || unusedTexts_ < texts_.size() / 2) return;
  KeptDays fresh;
  for (std::size_t r = 0; r < records_.size(); ++r) {
    if (records_[r].kept) fresh.Keep(static_cast<int>(r + 1), RecordAt(static_cast<int>(r + 1)));
  }
  fresh.records_.resize(records_.size());
  fresh.complete_ = complete_;
  *this = std::move(fresh);
}

}  // namespace veltrano
