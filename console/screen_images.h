// The stored screen images (run-length packed rectangles of cells) and their
// painter. Each image is written as readable rows in screen_image_data.cpp and
// packed by the packing rule; the program holds the packed bytes.
#pragma once

#include <cstdint>
#include <span>

#include "console/console.h"

namespace veltrano {

// Header: top, left, bottom, right (1-based, inclusive); then little-endian cell
// words (low byte character, high byte attribute); a word whose character is 7
// says the next cell fills n + 1 positions (n = its attribute byte).
using ScreenImage = std::span<const std::uint8_t>;

// 0 (and anything outside 1..4) as stored; 3 is the monochrome mapping.
inline constexpr int kPresentationColour = 0;
inline constexpr int kPresentationMonochrome = 3;

std::uint8_t PresentAttribute(std::uint8_t attribute, int mode);
// Paints the image at its rectangle; cursor, colour and the rest stay.
void ShowScreen(Console& console, ScreenImage image, int mode);
// The same on a bare model (no pointer to hide), for tools and tests.
void PaintImage(Screen& screen, ScreenImage image, int mode);

namespace images {
extern const ScreenImage WaitScreen;
extern const ScreenImage RepeatScreen;
extern const ScreenImage AboutScreen;
extern const ScreenImage MainScreen;
extern const ScreenImage EditorScreen;
extern const ScreenImage SearchScreen;
extern const ScreenImage PrintChoiceScreen;
extern const ScreenImage ConverterScreen;  // velconv's progress screen
}  // namespace images

}  // namespace veltrano
