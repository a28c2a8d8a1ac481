// The 4,357-byte day record: the day word is kept as two bytes, least
// significant first, so the layout is the file's on any host; slots are always
// exactly 67 bytes, blank-padded, never terminated.
#include "store/day_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace veltrano {

void Slot::Assign(std::string_view value) {
  const std::size_t length = std::min(value.size(), text.size());
  std::copy_n(value.begin(), length, text.begin());
  std::fill(text.begin() + length, text.end(), ' ');
}

// A byte is blank or NUL exactly when no bit but 0x20 is set in it, so eight
// bytes are tested at once: an export tests every slot of every day.
bool Slot::IsFilled() const {
  constexpr std::uint64_t kOtherBits = 0xDFDFDFDFDFDFDFDFull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kOtherBits) != 0) return true;
  }
  for (; i < text.size(); ++i) {
    if ((static_cast<std::uint8_t>(text[i]) & 0xDF) != 0) return true;
  }
  return false;
}

DayNumber DayFromWordBytes(std::uint8_t low, std::uint8_t high) {
  return static_cast<DayNumber>(static_cast<std::uint16_t>(low | (high << 8)));
}

DayNumber DayRecord::Day() const { return DayFromWordBytes(dayWord[0], dayWord[1]); }

void DayRecord::SetDay(DayNumber day) {
  const auto word = static_cast<std::uint16_t>(day);
  dayWord[0] = static_cast<std::uint8_t>(word & 0xFF);
  dayWord[1] = static_cast<std::uint8_t>(word >> 8);
}

DayRecord DayRecord::Blank() {
  DayRecord record;
  record.dayWord = {0, 0};
  for (auto& slot : record.slots) slot.text.fill(' ');
  return record;
}

namespace {

#if defined(__SSE2__)
// The slot's length without its trailing blanks, without a branch on the
// text: bytes 3..66 are tested sixteen at a time into one 64-bit mask of the
// filled ones, bytes 0..2 one by one.
std::size_t TextLengthOf(const char* text) {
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
std::size_t TextLengthOf(const char* text) {
  std::size_t length = kSlotWidth;
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}
#endif

constexpr std::size_t kSlotBytes = static_cast<std::size_t>(kSlotCount) * kSlotWidth;

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define VELTRANO_AVX2_STEPS 1
// 128 bytes a step while all are blank, where the processor has AVX2 (chosen
// as the program runs, so one build serves every x86-64): a record of a few
// lines is then some 35 steps.
__attribute__((target("avx2"))) std::size_t SkipBlank128(const char* bytes, std::size_t from) {
  const __m256i blanks = _mm256_set1_epi8(' ');
  for (; from + 128 <= kSlotBytes; from += 128) {
    const auto* at = reinterpret_cast<const __m256i*>(bytes + from);
    const __m256i low = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at), blanks),
                                         _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 1), blanks));
    const __m256i high = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at + 2), blanks),
                                          _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 3), blanks));
    if (_mm256_movemask_epi8(_mm256_and_si256(low, high)) != -1) break;
  }
  return from;
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

// Where the first byte at or past `from` that is not a blank lies in the
// record's slot bytes; kSlotBytes when there is none.
std::size_t FirstNonBlank(const char* bytes, std::size_t from) {
#if defined(VELTRANO_AVX2_STEPS)
  if (HasAvx2()) from = SkipBlank128(bytes, from);
#endif
#if defined(__SSE2__)
  const __m128i blanks = _mm_set1_epi8(' ');
  const auto blank16 = [&](std::size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)), blanks);
  };
  // Sixty-four bytes a step while all are blank; the step that is not is
  // searched sixteen at a time.
  for (; from + 64 <= kSlotBytes; from += 64) {
    const __m128i all = _mm_and_si128(_mm_and_si128(blank16(from), blank16(from + 16)),
                                      _mm_and_si128(blank16(from + 32), blank16(from + 48)));
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
  }
  for (; from + 16 <= kSlotBytes; from += 16) {
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(blank16(from))) & 0xFFFFu;
    if (others != 0) return from + static_cast<std::size_t>(std::countr_zero(others));
  }
#else
  constexpr std::uint64_t kBlankWord = 0x2020202020202020ull;
  for (; from + 8 <= kSlotBytes; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + from, sizeof word);
    if (word != kBlankWord) break;
  }
#endif
  while (from < kSlotBytes && bytes[from] == ' ') ++from;
  return from;
}

}  // namespace

std::size_t TextLength(const Slot& slot) { return TextLengthOf(slot.text.data()); }

// The slots lie back to back after the day word, so the scan runs over all
// 4,355 bytes and goes on at the start of the slot after each one found.
TextSlots FindTextSlots(const DayRecord& record) {
  const char* bytes = reinterpret_cast<const char*>(record.slots.data());
  TextSlots found;
  for (std::size_t at = FirstNonBlank(bytes, 0); at < kSlotBytes;) {
    const std::size_t index = at / kSlotWidth;
    const char* text = bytes + index * kSlotWidth;
    found.slot[static_cast<std::size_t>(found.count)] = static_cast<std::uint8_t>(index + 1);
    found.length[static_cast<std::size_t>(found.count)] = static_cast<std::uint8_t>(TextLengthOf(text));
    ++found.count;
    at = FirstNonBlank(bytes, (index + 1) * kSlotWidth);
  }
  return found;
}

}  // namespace veltrano
