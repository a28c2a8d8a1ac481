// The matches of one search, kept in memory in the order they were found: the
// day of each match and its whole 67-byte slot as stored. Each copy of the
// program holds its own, so two searches of one shared directory never mix.
// Invariant: a slot is kept without its trailing blanks and given back padded
// with blanks to 67 bytes, exactly as stored; memory follows the matches and
// the length of their texts (an empty slot costs one byte), not the file.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "store/day_record.h"

namespace veltrano {

struct SearchMatch {
  DayNumber day;
  Slot slot;
};

// The slots of one record that match: bit k - 1 stands for slot k.
using SlotSet = std::bitset<kSlotCount>;

class SearchMatches {
 public:
  // Adds the slots of `record` in `slots`, in slot order.
  void AddSlots(const DayRecord& record, const SlotSet& slots);
  // Adds one match of `day`: a slot's text without its trailing blanks.
  void AddText(DayNumber day, std::string_view text);
  std::size_t Size() const { return lengths_.size(); }
  bool Empty() const { return lengths_.empty(); }
  // 0 .. Size() - 1.
  SearchMatch At(std::size_t index) const;
  // Bytes held for the matches.
  std::size_t BytesHeld() const;

 private:
  // A run of matches of one day, its texts back to back in one chunk.
  struct Run {
    std::uint32_t firstMatch;
    std::uint32_t chunk;
    std::uint32_t firstText;  // offset in the chunk
    DayNumber day;
  };
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
    std::size_t capacity;
  };
  // Room for `bytes` more text bytes in the last chunk (a new one when full:
  // chunks are never moved or copied as the matches grow).
  Chunk& ReserveTexts(std::size_t bytes);

  std::vector<Run> runs_;
  std::vector<std::uint8_t> lengths_;  // per match: its text's kept length
  std::vector<Chunk> chunks_;          // the kept texts, one after another
};

}  // namespace veltrano
