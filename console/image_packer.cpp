// Reading a stored screen image back into cells. Invariant: reads stay inside
// the given bytes and produce at most the rectangle's cell count, whatever the
// bytes hold; the run counter is not reset at row ends.
#include "console/image_packer.h"

#include <algorithm>

namespace veltrano {
namespace {

class WordReader {
 public:
  explicit WordReader(std::span<const std::uint8_t> stream) : stream_(stream) {}
  bool Next(Cell& cell) {
    if (offset_ + 2 > stream_.size()) return false;
    cell = {stream_[offset_], stream_[offset_ + 1]};
    offset_ += 2;
    return true;
  }

 private:
  std::span<const std::uint8_t> stream_;
  std::size_t offset_ = 0;
};

}  // namespace

UnpackedImage UnpackImage(std::span<const std::uint8_t> image) {
  UnpackedImage unpacked;
  if (image.size() < kImageHeaderSize) return unpacked;
  unpacked.rect = {image[0], image[1], image[2], image[3]};
  if (!unpacked.rect.OnScreen()) return unpacked;

  const auto total = static_cast<std::size_t>(unpacked.rect.CellCount());
  unpacked.cells.reserve(total);
  WordReader reader(image.subspan(kImageHeaderSize));
  Cell word;
  while (unpacked.cells.size() < total && reader.Next(word)) {
    std::size_t repeats = 1;
    if (word.ch == kRunMarker) {
      repeats = std::size_t{word.attr} + 1;
      if (!reader.Next(word)) break;
    }
    repeats = std::min(repeats, total - unpacked.cells.size());
    unpacked.cells.insert(unpacked.cells.end(), repeats, word);
  }
  return unpacked;
}

}  // namespace veltrano
