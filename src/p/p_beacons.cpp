// P beacons: stop targets, speed-limit slots, zones and the P end position.
#include <cmath>

#include "core/arith.h"
#include "core/basics.h"
#include "core/sound_command.h"
#include "core/status_flags.h"
#include "p/p.h"
#include "p/p_curve_cache.h"
#include "p/p_slots.h"
#include "p/p_state.h"

namespace corvane {

namespace {

constexpr double immediateStopRangeM = 50.0;
constexpr double overrunZoneM = 80.0;
constexpr float overrunMinKmh = 15.0f;
constexpr double releaseWindowM = 5.0;

// A limit travels as D * 1000 + V: D metres from the beacon to where V km/h begins.
void fillSlot(PLimitSlot& slot, int32_t optional) {
    const int32_t distanceM = optional / 1000;  // truncates toward zero
    slot.positionM = basics.odometer + distanceM;
    slot.limitKmh = sub32(optional, mul32(distanceM, 1000));
}

// Beacons 8 to 10: the second slot is used only when dual slots are on and the first is taken.
void fillLimitOfPair(int32_t limitType, int32_t optional) {
    PSlotPair pair = pSlotPair(limitType);
    fillSlot(pSlotOccupied(pair.a) && p.pDualSlots == 1 ? pair.b : pair.a, optional);
}

// Empties the entry of the pair that begins first; at equal positions the second.
void releaseNearerEntry(int32_t limitType) {
    PSlotPair pair = pSlotPair(limitType);
    if (pSlotOccupied(pair.a) && pair.b.positionM > pair.a.positionM) {
        pair.a.positionM = 0.0;
    } else if (pSlotOccupied(pair.b)) {
        pair.b.positionM = 0.0;
    } else {
        pair.a.positionM = 0.0;
    }
}

// A proceed beacon releases the stop target lying within 5 m of the point it names.
void windowRelease(const BeaconRecord& beacon) {
    if (beacon.signal == 0) return;
    const double point = basics.odometer + beacon.distance;
    if (point - releaseWindowM < p.pStopTargetM && p.pStopTargetM < point + releaseWindowM) {
        p.pStopTargetM = 0.0;
    }
}

void enterZone() {
    if (p.pZone != 2) p.pZone = 1;
}

void stopTargetBeacon(const BeaconRecord& beacon) {
    if (beacon.distance > 0.0f && beacon.signal == 0) {
        p.pStopTargetM = basics.odometer + beacon.distance;
        if (beacon.optional != 0) p.pStopId = beacon.optional;
    } else if (beacon.signal != 0 && beacon.optional == p.pStopId && p.pStopId != 0) {
        p.pStopTargetM = 0.0;
    } else {
        windowRelease(beacon);
    }
    enterZone();
    if (beacon.distance != 0.0f && beacon.signal != 0 && beacon.optional == 9 && p.pStopTargetM == 0.0) {
        p.pStopId = 9;
    }
    p.pWestOn = beacon.optional != 0 ? 1 : 0;
}

// Beacons 4 and 5: a signal at stop less than 50 m ahead brings emergency braking at once
// (beacon 5 only from 15 km/h, and it arms an 80 m overrun zone beyond the signal).
void immediateStopBeacon(const BeaconRecord& beacon, bool withOverrunZone) {
    const bool nearStop = beacon.signal == 0 && beacon.distance > 0.0f && beacon.distance < immediateStopRangeM &&
                          (!withOverrunZone || basics.speedKmh >= overrunMinKmh);
    if (nearStop) {
        if (p.pBrake < 2 && statusFlags.atcFlag53 == 0) p.pBellSound = SoundCommand::once;
        if (withOverrunZone) p.pOverrunEndM = basics.odometer + overrunZoneM + beacon.distance;
        p.pBrake = 2;
    } else if (beacon.distance != 0.0f && !std::isnan(beacon.distance) && beacon.signal == 0) {
        // A distance that is not a number announces no point; stored, it would freeze the stop
        // pattern and hold the approach lamp on until a release.
        p.pStopTargetM = basics.odometer + beacon.distance;
    } else {
        windowRelease(beacon);
    }
    enterZone();
}

// Beacon 6 fills a free slot of its pair and is dropped when both are taken.
void expiringLimitBeacon(int32_t optional) {
    PSlotPair pair = pSlotPair(6);
    if (!pSlotOccupied(pair.a)) {
        fillSlot(pair.a, optional);
    } else if (!pSlotOccupied(pair.b)) {
        fillSlot(pair.b, optional);
    }
}

void limitBeacon7(int32_t optional) {
    PSlotPair pair = pSlotPair(7);
    if (optional >= 11 && optional <= 999) {
        // The limit begins here and replaces both entries.
        pair.a.positionM = basics.odometer;
        pair.a.limitKmh = optional;
        pair.b.positionM = 0.0;
        pair.b.limitKmh = 0;
    } else if (optional >= 1000) {
        fillSlot(pSlotOccupied(pair.a) ? pair.b : pair.a, optional);
    }
}

void limitBeacon8(int32_t optional) {
    if (optional >= 10000) {
        fillLimitOfPair(8, optional);
    } else if (optional == 0) {
        releaseNearerEntry(8);
    }
}

void limitBeacon9(int32_t optional) {
    if (optional >= 10000 && optional % 100 != 0) {
        fillLimitOfPair(9, optional);
    } else if (optional == 0) {
        releaseNearerEntry(9);
    }
}

// Beacon 10 acts also at standstill, except for filling a slot; a value that is neither a
// limit nor a release names the P end inside a P zone.
void limitOrEndBeacon10(int32_t optional) {
    if (optional >= 10000 && moving() && optional % 1000 != 0) {
        fillLimitOfPair(10, optional);
    } else if (optional == 0) {
        releaseNearerEntry(10);
    } else if (p.pZone != 0) {
        p.pEndM = basics.odometer + optional;
    }
}

void subCodeBeacon25(const BeaconRecord& beacon) {
    switch (beacon.optional) {
        case 0:
            if (moving() && p.pZone != 0) p.pEndM = basics.odometer;
            return;
        case 1:
        case 2:
            if (!moving()) return;
            p.pZone = beacon.optional;
            if (beacon.distance > 0.0f && beacon.signal == 0) p.pStopTargetM = basics.odometer + beacon.distance;
            return;
        case 3: p.pDualSlots = 1; return;
        case 4:
            p.pDualSlots = 0;
            for (int32_t limitType = 7; limitType <= 10; ++limitType) pSlotPair(limitType).b.positionM = 0.0;
            return;
        case 5: p.pWestOn = 1; return;
        case 6: p.pWestOn = 0; return;
        default: return;
    }
}

}  // namespace

void pBeacon(const BeaconRecord& beacon) {
    pCurvesChanged();
    const int32_t type = beacon.type;
    // Every type but 10, 19, 20 and 25 is dropped whole while the train stands.
    const bool ignoredAtStandstill = type != 10 && type != 19 && type != 20 && type != 25;
    if (ignoredAtStandstill && !moving()) return;
    switch (type) {
        case 3: stopTargetBeacon(beacon); return;
        case 4: immediateStopBeacon(beacon, false); return;
        case 5: immediateStopBeacon(beacon, true); return;
        case 6: expiringLimitBeacon(beacon.optional); return;
        case 7: limitBeacon7(beacon.optional); return;
        case 8: limitBeacon8(beacon.optional); return;
        case 9: limitBeacon9(beacon.optional); return;
        case 10: limitOrEndBeacon10(beacon.optional); return;
        case 17:
        case 18:
            // After their Ps part, beacons 17 and 18 end the nearer limit of pair 7 or 8 while P
            // is active.
            if (p.pActive == 1) releaseNearerEntry(type - 10);
            return;
        case 19:
            if (beacon.optional == 0) releaseNearerEntry(9);
            return;
        case 20: releaseNearerEntry(10); return;
        case 25: subCodeBeacon25(beacon); return;
        default: return;
    }
}

}  // namespace corvane
