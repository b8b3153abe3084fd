// The driver's handles, doors and the vehicle's notch counts, as the host reports them. Written
// only by the event entry points (plugin/controls.cpp); read by the commands and Ps.
#pragma once

#include <cstdint>

namespace corvane {

struct DriverControls {
    int32_t brakeNotches;    // service notches; also the highest service notch
    int32_t emergencyNotch;  // brakeNotches + 1
    int32_t checkNotch;      // key 0 confirms an Sn alarm at or above this notch
    int32_t brakeNotch;
    int32_t powerNotch;
    int32_t reverser;
    uint8_t doorsClosed;  // 0 from load until the first DoorClose
};

extern DriverControls controls;

}  // namespace corvane
