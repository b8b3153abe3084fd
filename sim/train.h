// The simple train of simulated driving: its speed follows the commands that the module
// returned in the last frame, and its position integrates the speed frame by frame.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace corvane::sim {

struct TrainModel {
    double accelKmhs = 3.0;      // at full power
    double decelKmhs = 3.5;      // at the highest service notch
    double emergencyKmhs = 4.5;  // at the emergency notch
    int32_t powerNotches = 5;
};

// The speed (km/h) after STEPMS milliseconds from SPEED under COMMAND. BRAKENOTCHES is the
// vehicle's number of service notches: the notch above them is the emergency notch. Braking
// wins over power, never reverses the train, and power pulls in the reverser's direction.
double nextSpeed(const TrainModel& train, int32_t brakeNotches, const HandleCommand& command, double speed,
                 int32_t stepMs);

}  // namespace corvane::sim
