// The search pass. A record's 65 slots lie back to back, so one substring scan
// runs over all of them at once; a hit that straddles two slots is no match,
// and after a match the scan goes on at the next slot (each slot counts once).
#include "search/day_file_search.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "console/text_helpers.h"
#include "store/day_file.h"
#include "store/record_scan.h"

namespace veltrano {

namespace {

// The first place at or after `from` where `text` (two bytes or more) stands
// in bytes[0, length). Sixteen places are tested at once for the text's first
// and last byte; only where both fit are the bytes between compared.
std::size_t FindFrom(const char* bytes, std::size_t length, std::size_t from,
                     std::string_view text) {
  const std::size_t size = text.size();
  std::size_t at = from;
#if defined(__SSE2__)
  constexpr std::size_t kLanes = 16;
  const __m128i first = _mm_set1_epi8(text.front());
  const __m128i last = _mm_set1_epi8(text.back());
  for (; at + size - 1 + kLanes <= length; at += kLanes) {
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + size - 1));
    auto both = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
    for (; both != 0; both &= both - 1) {
      const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(both));
      if (std::memcmp(bytes + place + 1, text.data() + 1, size - 2) == 0) return place;
    }
  }
#endif
  for (; at + size <= length; ++at) {
    if (bytes[at] == text.front() && std::memcmp(bytes + at, text.data(), size) == 0) return at;
  }
  return std::string_view::npos;
}

#if defined(__x86_64__)
// As FindFrom, thirty-two places at a time, on processors that have AVX2 (the
// search is bound by this loop once the file is in the page cache).
__attribute__((target("avx2"))) std::size_t FindFromWide(const char* bytes, std::size_t length,
                                                         std::size_t from, std::string_view text) {
  const std::size_t size = text.size();
  constexpr std::size_t kLanes = 32;
  const __m256i first = _mm256_set1_epi8(text.front());
  const __m256i last = _mm256_set1_epi8(text.back());
  std::size_t at = from;
  for (; at + size - 1 + kLanes <= length; at += kLanes) {
    const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i ends =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + size - 1));
    auto both = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last))));
    for (; both != 0; both &= both - 1) {
      const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(both));
      if (std::memcmp(bytes + place + 1, text.data() + 1, size - 2) == 0) return place;
    }
  }
  return FindFrom(bytes, length, at, text);  // the last places, fewer than 32
}

const bool kHasWideCompare = __builtin_cpu_supports("avx2");
#endif

// The same for a text of any length but empty.
std::size_t FindText(const char* bytes, std::size_t length, std::size_t from,
                     std::string_view text) {
#if defined(__x86_64__)
  if (text.size() > 1 && kHasWideCompare) return FindFromWide(bytes, length, from, text);
#endif
  if (text.size() > 1) return FindFrom(bytes, length, from, text);
  const void* hit = std::memchr(bytes + from, text.front(), length - from);
  return hit == nullptr ? std::string_view::npos
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
}

}  // namespace

std::string_view SearchTextOf(std::string_view field) { return TrimBlanks(field); }

void SlotMatcher::Collect(const DayRecord& record, SearchMatches& matches) const {
  SlotSet found;
  if (text_.empty()) {
    found.set();
    matches.AddSlots(record, found);
    return;
  }
  const char* const slots = record.slots.front().text.data();
  const std::size_t length = sizeof(record.slots);
  std::size_t from = 0;
  while (from + text_.size() <= length) {
    const std::size_t at = FindText(slots, length, from, text_);
    if (at == std::string_view::npos) break;
    const std::size_t slot = at / kSlotWidth;
    const std::size_t nextSlot = (slot + 1) * kSlotWidth;
    if (at + text_.size() <= nextSlot) {
      found.set(slot);
      from = nextSlot;
    } else {
      from = at + 1;
    }
  }
  matches.AddSlots(record, found);
}

// The kept texts hold no trailing blanks, and a search text ends in a letter
// that is not a blank, so a text holds it exactly when its slot does.
SearchMatches SearchDayFile(DataDirectory& data, std::string_view text) {
  SearchMatches matches;
  // Every slot, empty ones too, or a text that may run into the padding: the
  // records themselves.
  if (text.empty() || text.back() == ' ') {
    const SlotMatcher matcher(text);
    ScanDayRecords(data, [&](int, const DayRecord& record) {
      matcher.Collect(record, matches);
      return true;
    });
    return matches;
  }
  VisitKeptTexts(data, [&](const KeptDays& kept) {
    kept.ForEachTextHolding(text, [&](DayNumber day, std::string_view slot) { matches.AddText(day, slot); });
  });
  return matches;
}

}  // namespace veltrano
