// EB (vigilance) device state.
#pragma once

#include <cstdint>

namespace corvane {

struct EbState {
    int32_t ebState;  // 0 idle, 2 alarm, 1 tripped
    int32_t ebDeadlineMs;
    int32_t ebLamp, ebSound;
};

extern EbState eb;

}  // namespace corvane
