// The matches packed one after another. Consecutive matches of one day share a
// run, so the day is kept once per record, and a match is found again by its
// run (a binary search) and the lengths before it within the run (at most 65).
#include "search/search_matches.h"

#include <algorithm>
#include <cstring>
#include <string_view>


namespace veltrano {

namespace {

constexpr std::size_t kFirstChunkBytes = 1 << 16;
constexpr std::size_t kLargestChunkBytes = 1 << 20;


}  // namespace

SearchMatches::Chunk& SearchMatches::ReserveTexts(std::size_t bytes) {
  if (chunks_.empty() || chunks_.back().size + bytes > chunks_.back().capacity) {
    const std::size_t previous = chunks_.empty() ? 0 : chunks_.back().capacity;
    const std::size_t capacity =
        std::max(std::clamp(previous * 2, kFirstChunkBytes, kLargestChunkBytes), bytes);
    chunks_.push_back(Chunk{std::make_unique_for_overwrite<char[]>(capacity), 0, capacity});
  }
  return chunks_.back();
}

// Each slot is copied whole into the room reserved for all of them, and the
// end moves on by its kept length only: a fixed-size copy is cheaper than
// measuring one.
void SearchMatches::AddSlots(const DayRecord& record, const SlotSet& slots) {
  if (slots.none()) return;
  const std::size_t count = slots.count();
  const std::size_t chunksBefore = chunks_.size();
  Chunk& chunk = ReserveTexts(count * kSlotWidth);
  const DayNumber day = record.Day();
  if (runs_.empty() || runs_.back().day != day || chunks_.size() != chunksBefore) {
    runs_.push_back(Run{static_cast<std::uint32_t>(lengths_.size()),
                        static_cast<std::uint32_t>(chunks_.size() - 1),
                        static_cast<std::uint32_t>(chunk.size), day});
  }
  lengths_.resize(lengths_.size() + count);
  std::uint8_t* length = lengths_.data() + lengths_.size() - count;
  char* end = chunk.bytes.get() + chunk.size;
  for (std::size_t k = 0; k < kSlotCount; ++k) {
    if (!slots[k]) continue;
    const char* const text = record.slots[k].text.data();
    std::memcpy(end, text, kSlotWidth);
    const std::size_t kept = TextLength(record.slots[k]);
    *length++ = static_cast<std::uint8_t>(kept);
    end += kept;
  }
  chunk.size = static_cast<std::size_t>(end - chunk.bytes.get());
}

void SearchMatches::AddText(DayNumber day, std::string_view text) {
  const std::size_t chunksBefore = chunks_.size();
  Chunk& chunk = ReserveTexts(text.size());
  if (runs_.empty() || runs_.back().day != day || chunks_.size() != chunksBefore) {
    runs_.push_back(Run{static_cast<std::uint32_t>(lengths_.size()),
                        static_cast<std::uint32_t>(chunks_.size() - 1),
                        static_cast<std::uint32_t>(chunk.size), day});
  }
  lengths_.push_back(static_cast<std::uint8_t>(text.size()));
  std::memcpy(chunk.bytes.get() + chunk.size, text.data(), text.size());
  chunk.size += text.size();
}

SearchMatch SearchMatches::At(std::size_t index) const {
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), index,
                       [](std::size_t wanted, const Run& run) { return wanted < run.firstMatch; });
  const Run& run = *(after - 1);
  std::size_t text = run.firstText;
  for (std::size_t match = run.firstMatch; match < index; ++match) text += lengths_[match];
  SearchMatch result;
  result.day = run.day;
  result.slot.Assign(std::string_view(chunks_[run.chunk].bytes.get() + text, lengths_[index]));
  return result;
}

std::size_t SearchMatches::BytesHeld() const {
  std::size_t texts = 0;
  for (const Chunk& chunk : chunks_) texts += chunk.capacity;
  return runs_.capacity() * sizeof(Run) + lengths_.capacity() + chunks_.capacity() * sizeof(Chunk) +
         texts;
}

}  // namespace veltrano
