// P module-wide state: targets, limit slots, patterns, supervision and sounds.
#pragma once

#include <cstdint>

namespace corvane {

// One P speed limit.
struct PLimitSlot {
    double positionM;  // where the limit begins; 0 = slot empty
    int32_t limitKmh;
    double brakeKmh;     // this frame's brake pattern
    double approachKmh;  // this frame's approach pattern
};

// The ten slots are stored in the order the governing patterns take them:
// 6a, 6b, 7a, 8a, 9a, 10a, 7b, 8b, 9b, 10b.
constexpr int pSlotCount = 10;

struct PState {
    // Written by beacons.
    double pStopTargetM;  // 0 = none
    int32_t pStopId;
    double pOverrunEndM;  // 0 = none
    int32_t pZone;        // 0 none, 1 P zone holding Sn reset, 2 P zone with Sn working
    double pEndM;         // 0 = none
    uint8_t pDualSlots;
    uint8_t pWestOn;  // West 2: the West behaviour, switched by beacons
    PLimitSlot pSlots[pSlotCount];

    // Curves.
    double pDecel;  // Pdecelerate, copied by Load
    int32_t pWest;  // West, copied by Load: 1 or 2 select the sound and lamp variants
    double pStopBrakeKmh, pStopApproachKmh;
    double pPatternKmh, pApproachKmh;
    int32_t pSlotFloorKmh;

    // Supervision.
    int32_t pBrake;  // 0 none, 1 service, 2 emergency
    int32_t pReleaseKmh;
    int32_t pApproachOn, pActive, pOverrideOn;
    int32_t pOverrideDeadlineMs;
    int32_t pBellSound, pEmergencySound, pEmergencySoundLatch, pOverrideSound;
    int32_t pChimeASound, pChimeBSound;
    int32_t pChimeDueMs;
    uint8_t pChimePhase;
};

extern PState p;

}  // namespace corvane
