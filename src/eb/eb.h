// The EB vigilance device: above 10 km/h the driver must show activity at least once a
// minute; without it an alarm sounds, and 5 s later the device trips and brakes.
#pragma once

namespace corvane {

// Initialize: idle, armed from the present clock; the first frame arms it again.
void ebInitialize();

// The driver's activity between frames.
void ebActivity();                          // power, reverser, horn, key 2: re-arms unless tripped
void ebBrakeHandle(bool atEmergencyNotch);  // releases a tripped device at the emergency notch; re-arms

// The frame.
void ebUpdate();  // in the output phase

}  // namespace corvane
