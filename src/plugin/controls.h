// The driver's handles, doors and the vehicle's notch counts, as the host reports them.
#pragma once

#include <cstdint>

#include "plugin/records.h"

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

void setVehicleSpec(const VehicleSpecRecord& spec);
void setBrake(int32_t notch);
void setPower(int32_t notch);
void setReverser(int32_t position);
void hornBlow();
void doorOpen();
void doorClose();
void keyDown(int32_t key);
void keyUp(int32_t key);

}  // namespace corvane
