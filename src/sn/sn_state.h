// Sn module-wide state (the pair windows live with the frame basics).
#pragma once

#include <cstdint>

namespace corvane {

struct SnState {
    int32_t snState;  // 0 normal, 1 emergency braking, 2 alarm, 3 confirmed awaiting reset
    int32_t snAlarmDeadlineMs;
    int32_t snGateDeadlineAMs, snGateDeadlineBMs, snGateStartMs;
    int32_t snTonePhase;
    int32_t confirmKeyUp;
    int32_t snNormalLamp, snAlarmLamp;
    int32_t snAlarmSound, snResetWaitSound, snConfirmSound, snToneASound, snToneBSound;
    int32_t snSpeedTimerMs;  // SnSpeedTimer, copied by Load
};

extern SnState sn;

}  // namespace corvane
