/*
 * Advances the simulated train's speed by one frame under the module's last handle command.
 */
#include "train.h"

#include <algorithm>

namespace corvane::sim {

double nextSpeed(const TrainModel& train, int32_t brakeNotches, const HandleCommand& command, double speed,
                 int32_t stepMs) {
    double seconds = stepMs / 1000.0;
    double decel = 0.0;
    if (command.brake > 0) {
        // A notch above the service notches, or any braking when the vehicle has no service
        // notches, gives emergency deceleration; with 8 notches, notch 4 gives 3.5·4/8 = 1.75 km/h
        // per second.
        if (brakeNotches <= 0 || command.brake > brakeNotches) {
            decel = train.emergencyKmhs;
        } else {
            decel = train.decelKmhs * command.brake / brakeNotches;
        }
    }
    if (decel > 0.0) {
        double change = decel * seconds;
        // Braking stops at zero from either direction and never pushes the speed past it.
        if (speed > 0.0) return std::max(0.0, speed - change);
        if (speed < 0.0) return std::min(0.0, speed + change);
        return 0.0;
    }
    if (command.power > 0 && command.reverser != 0) {
        // Notches beyond powerNotches count as full power; with a neutral reverser, power has no
        // effect.
        double share = static_cast<double>(std::min(command.power, train.powerNotches)) / train.powerNotches;
        double direction = command.reverser > 0 ? 1.0 : -1.0;
        return speed + direction * train.accelKmhs * share * seconds;
    }
    return speed;
}

}  // namespace corvane::sim
