// Elapse: one frame of supervision.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace corvane {

// Phase 1: time and distance from the frame's clock and signed speed.
void advanceTimeAndDistance(int32_t frameTimeMs, float signedSpeedKmh);

// Phase 15: every one-shot sound command of every system becomes "unchanged".
void resetOneShotSounds();

// Works out the values earlier frames left to be worked out on demand, as they would stand had
// those frames worked them out; at once when there are none. Called before any call other than
// Elapse changes the module's state, and before the view is read.
void settleDeferredValues();

HandleCommand runFrame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound);

}  // namespace corvane
