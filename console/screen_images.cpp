// Painting stored screen images in a presentation mode. Invariants: only the
// cells of the image's rectangle change (cursor and colour stay); an image whose
// header is off the screen paints nothing; the pointer is hidden while painting.
#include "console/screen_images.h"

#include <array>

#include "console/image_packer.h"
#include "console/input.h"

namespace veltrano {
namespace {

using AttributeMap = std::uint8_t (*)(std::uint8_t);

constexpr std::uint8_t OnBlack(std::uint8_t a) { return (a & 0x8F) | 0x07; }
constexpr std::uint8_t OnLightGrey(std::uint8_t a) { return (a | 0x70) & 0xF8; }
constexpr std::uint8_t MonochromeScreen(std::uint8_t a) {
  return (a & 0x07) != 0 ? OnBlack(a) : static_cast<std::uint8_t>(a | 0x70);
}
constexpr std::uint8_t ReverseScreen(std::uint8_t a) {
  return (a & 0x07) == 0x07 ? static_cast<std::uint8_t>(a & 0x8F) : OnLightGrey(a);
}

// Modes 1..4; every other mode shows the colours as stored.
constexpr std::array<AttributeMap, 4> kPresentationMaps{OnBlack, OnLightGrey, MonochromeScreen,
                                                        ReverseScreen};

}  // namespace

std::uint8_t PresentAttribute(std::uint8_t attribute, int mode) {
  if (mode < 1 || mode > static_cast<int>(kPresentationMaps.size())) return attribute;
  return kPresentationMaps[mode - 1](attribute);
}

void PaintImage(Screen& screen, ScreenImage image, int mode) {
  const UnpackedImage unpacked = UnpackImage(image);
  const int cols = unpacked.rect.Cols();
  for (std::size_t index = 0; index < unpacked.cells.size(); ++index) {
    const Cell cell = unpacked.cells[index];
    const int offset = static_cast<int>(index);
    screen.At(unpacked.rect.top + offset / cols, unpacked.rect.left + offset % cols) = {
        cell.ch, PresentAttribute(cell.attr, mode)};
  }
}

void ShowScreen(Console& console, ScreenImage image, int mode) {
  MouseHide(console);
  PaintImage(console.screen, image, mode);
  MouseShow(console);
}

}  // namespace veltrano
