// EB (vigilance) device state.
#pragma once

#include <cstdint>

namespace corvane {

struct EbState {
    int32_t ebState;  // 0 idle, 2 alarm, 1 tripped
    int32_t ebDeadlineMs;
    int32_t ebLamp, ebSound;
    // Set by Initialize: the next frame re-arms the deadline from its own time, since the
    // clock Initialize saw may be hours old (or 0 before the first frame).
    uint8_t ebRearmAtFrame;
};

extern EbState eb;

}  // namespace corvane
