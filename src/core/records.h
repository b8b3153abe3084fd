// The host's records as they cross the module boundary: 32-bit little-endian fields,
// packed without gaps, passed by value or through host-owned arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define CORVANE_CALL __stdcall
#else
#define CORVANE_CALL
#endif

namespace corvane {

// Passed by value to SetVehicleSpec.
struct VehicleSpecRecord {
    int32_t brakeNotches;  // number of service notches
    int32_t hostField1;    // not read
    int32_t checkNotch;    // notch at or above which key 0 confirms an Sn alarm
    int32_t hostField3;    // not read
    int32_t hostField4;    // not read
};

// Passed by value to Elapse; only speed and time are read.
struct VehicleStateRecord {
    int32_t hostFields0[2];  // not read
    float speed;             // km/h, negative when running backwards
    int32_t time;            // host clock, ms
    int32_t hostFields1[6];  // not read
};

// Passed by value to SetBeaconData.
struct BeaconRecord {
    int32_t type;
    int32_t signal;
    float distance;  // metres ahead of the beacon
    int32_t optional;
};

// Returned by Elapse.
struct HandleCommand {
    int32_t brake;
    int32_t power;
    int32_t reverser;
    int32_t auxCommand;
};

static_assert(sizeof(VehicleSpecRecord) == 20);
static_assert(offsetof(VehicleSpecRecord, checkNotch) == 8);
static_assert(sizeof(VehicleStateRecord) == 40);
static_assert(offsetof(VehicleStateRecord, speed) == 8);
static_assert(offsetof(VehicleStateRecord, time) == 12);
static_assert(sizeof(BeaconRecord) == 16);
static_assert(offsetof(BeaconRecord, distance) == 8);
static_assert(offsetof(BeaconRecord, optional) == 12);
static_assert(sizeof(HandleCommand) == 16);

// The host's panel and sound arrays hold 256 elements each.
constexpr int hostArraySize = 256;

}  // namespace corvane
