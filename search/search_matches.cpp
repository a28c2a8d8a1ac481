// The matches packed one after another. Consecutive matches of one day share a
// run, so the day is kept once per record, and a match is found again by its
// run (a binary search) and the lengths before it within the run (at most 65).
#include "search/search_matches.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrano {

namespace {

constexpr std::size_t kFirstChunkBytes = 1 << 16;
constexpr std::size_t kLargestChunkBytes = 1 << 20;

#if defined(__SSE2__)
// The slot's length without its trailing blanks, without a branch on the
// text: bytes 3..66 are tested sixteen at a time into one 64-bit mask of the
// filled ones, bytes 0..2 one by one.
std::size_t KeptLength(const char* text) {
  const __m128i blanks = _mm_set1_epi8(' ');
  const auto filled = [&](int start) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start));
    return static_cast<std::uint64_t>(
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, blanks))) & 0xFFFFu);
  };
  const std::uint64_t high = filled(3) | filled(19) << 16 | filled(35) << 32 | filled(51) << 48;
  const unsigned low = static_cast<unsigned>(text[0] != ' ') |
                       static_cast<unsigned>(text[1] != ' ') << 1 |
                       static_cast<unsigned>(text[2] != ' ') << 2;
  const int highLength = 67 - std::countl_zero(high);
  const int lowLength = 32 - std::countl_zero(low);
  return static_cast<std::size_t>(high != 0 ? highLength : lowLength);
}
#else
std::size_t KeptLength(const char* text) {
  std::size_t length = kSlotWidth;
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}
#endif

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
    const std::size_t kept = KeptLength(text);
    *length++ = static_cast<std::uint8_t>(kept);
    end += kept;
  }
  chunk.size = static_cast<std::size_t>(end - chunk.bytes.get());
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
