// The ten sound effects and the one tune, over the backend's tones and ticks.
#pragma once

#include <string_view>

#include "console/console.h"

namespace veltrano {

// Waits for the next tick, then plays effect 1..10; other numbers are silent.
void PlayEffect(Console& console, int effect);
// The beep for a refused key or click: effect 3, then effect 2.
void PlayErrorBeep(Console& console);
// Music-macro tune ("L16N40N36"): L length, N note number, default tempo 120.
void PlayTune(Console& console, std::string_view tune);

}  // namespace veltrano
