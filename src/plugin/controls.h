// The driver's events between frames: handle moves, keys, horn and doors.
#pragma once

#include <cstdint>

#include "core/driver_controls.h"
#include "core/records.h"

namespace corvane {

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
