// One recorded call or observation, as the host's thread hands it to the writer: fixed size,
// plain integers (floats by their bits), so that appending one is a copy of 32 bytes.
#pragma once

#include <bit>
#include <cstdint>

namespace corvane::record {

enum class Kind : int32_t {
    none,
    load,        // Load: 0 the first of the recording, 1 a later one
    vehicle,     // SetVehicleSpec: brake notches, check notch
    initialize,  // Initialize: its argument
    frame,       // Elapse: time, speed bits, then the returned brake, power, reverser, aux
    panel,       // a panel element another component changed: index, value
    sound,       // a sound element another component changed: index, value
    brake,       // SetBrake
    power,       // SetPower
    reverser,    // SetReverser
    keyDown,     // KeyDown
    keyUp,       // KeyUp
    horn,        // HornBlow
    doorOpen,    // DoorOpen
    doorClose,   // DoorClose
    signal,      // SetSignal
    beacon,      // SetBeaconData: type, signal, distance bits, optional
    version,     // GetPluginVersion
    dispose,     // Dispose
    lost,        // this many records before this one were dropped: the buffer was full
    carried,     // the calls that follow give a fresh module what this one carried into Load
};

struct Record {
    Kind kind;
    int32_t value[7];
};

static_assert(sizeof(Record) == 32);

inline int32_t floatBits(float value) { return std::bit_cast<int32_t>(value); }
inline float bitsFloat(int32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace corvane::record
