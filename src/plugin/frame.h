// Elapse: one frame of supervision.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace corvane {

// Phase 1: time and distance from the frame's clock and signed speed.
void advanceTimeAndDistance(int32_t frameTimeMs, float signedSpeedKmh);

// Phase 15: every one-shot sound command of every system becomes "unchanged".
void resetOneShotSounds();

HandleCommand runFrame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound);

}  // namespace corvane
