// The shared basics of the frame cycle and the settings copies every system reads.
#pragma once

#include <cstdint>

namespace corvane {

// The three beacon-pair kinds and their distance windows: type 12 (snWindowAM, 30 m),
// type 55 (snWindowBM, 25 m) and type 50 with signal 0 (snWindowCM, 25 m).
enum class PairKind { type12, type55, type50 };

struct Basics {
    // Time and distance, advanced by the first phase of every frame.
    int32_t nowMs;      // host time of the current frame
    int32_t frameMs;    // this frame's time minus the previous frame's
    float speedKmh;     // absolute speed of the frame
    double odometer;    // metres run, from the signed speed
    double snWindowAM;  // remaining lengths of the three beacon-pair windows
    double snWindowBM;
    double snWindowCM;

    // Enabling values copied by Load; plain integers, since several rules compare with 1 and
    // pEnabled tells 1 from 2.
    int32_t snEnabled;
    int32_t pEnabled;
    int32_t psEnabled;
    int32_t ebEnabled;

    // The line's maximum speed (PsMaxspeed at Load, lowered by type-64 beacons), its bound,
    // and the margin subtracted from stop targets.
    int32_t maxSpeedKmh;
    int32_t maxSpeedCapKmh;
    int32_t marginM;
};

extern Basics basics;

// The train counts as moving when the last frame's speed was not exactly 0.
inline bool moving() { return basics.speedKmh != 0.0f; }

}  // namespace corvane
