// P supervision: governing patterns, indications, the brake decision and its release, the
// chime, the override, and the emergency alarm edge at the start of each frame.
#include "core/arith.h"
#include "core/basics.h"
#include "core/constants.h"
#include "core/sound_command.h"
#include "p/p.h"
#include "p/p_curve_cache.h"
#include "p/p_slots.h"
#include "p/p_state.h"

namespace corvane {

namespace {

// The override holds P's brake off for a minute, long enough to pass the signal it was
// keyed for. In milliseconds.
constexpr int32_t overrideLengthMs = 60000;
constexpr int32_t chimeBrakingMs = 1500;
constexpr int32_t chimeApproachMs = 4000;

// The lowest of the line maximum and the occupied slots, in the stored slot order, in one scan
// that also finds whether any slot is occupied. The running values are kept in locals and
// stored once: stores to the module state inside the loop would have to be read back on every
// pass, since they might alias the slots.
bool governingPatterns() {
    const int32_t maxApproach = sub32(basics.maxSpeedKmh, warnBelowPatternKmh);
    double pattern = basics.maxSpeedKmh;
    double approach = maxApproach;
    if (p.pStopApproachKmh < approach) approach = p.pStopApproachKmh;
    int32_t slotFloor = maxApproach;
    bool anyOccupied = false;
    for (const PLimitSlot& slot : p.pSlots) {
        if (!pSlotOccupied(slot)) continue;
        anyOccupied = true;
        if (slot.brakeKmh < pattern) pattern = slot.brakeKmh;
        if (slot.approachKmh < approach) approach = slot.approachKmh;
        const int32_t floor = sub32(slot.limitKmh, warnBelowPatternKmh);
        if (floor < slotFloor) slotFloor = floor;
    }
    p.pPatternKmh = pattern;
    p.pApproachKmh = approach;
    p.pSlotFloorKmh = slotFloor;
    return anyOccupied;
}

void activeIndication(bool anySlotOccupied) {
    const bool active = p.pZone == 1 || (p.pZone != 0 && pWestApplies()) || anySlotOccupied;
    if (active && p.pActive == 0) {
        p.pActive = 1;
        p.pBellSound = SoundCommand::once;
    } else if (!active && p.pActive == 1) {
        p.pActive = 0;
        p.pBellSound = SoundCommand::once;
    }
}

void approachIndication() {
    if (basics.speedKmh >= p.pApproachKmh) {
        if (p.pApproachOn == 0) {
            p.pApproachOn = 1;
            p.pBellSound = SoundCommand::once;
        }
    } else if (p.pApproachOn == 1) {
        p.pApproachOn = 0;
        p.pBellSound = SoundCommand::once;
    }
}

// Every change of the brake demand rings the bell and restarts the chime.
void ring() {
    p.pBellSound = SoundCommand::once;
    p.pChimeDueMs = 0;
}

// Mode 1 answers any overspeed with emergency braking. Mode 2 brakes at full service: for a
// limit it releases below pReleaseKmh; for the stop pattern it waits for the reset key
// (pReleaseKmh 0), or brakes in emergency before the end of an armed overrun zone.
// The first rule whose condition holds decides.
void brakeDecision() {
    const float v = basics.speedKmh;
    const int32_t mode = basics.pEnabled;
    const bool overStop = v > p.pStopBrakeKmh + 1.0;
    const bool overPattern = v > p.pPatternKmh + 1.0;
    if (mode == 1 && (overStop || overPattern)) {
        if (p.pBrake < 2) ring();
        p.pBrake = 2;
    } else if (mode == 2 && overStop) {
        p.pReleaseKmh = 0;
        const bool inOverrunZone = p.pOverrunEndM != 0.0 && p.pOverrunEndM > basics.odometer;
        if (p.pBrake < 2 && inOverrunZone) {
            ring();
            p.pBrake = 2;
        } else if (p.pBrake == 0) {
            ring();
            p.pBrake = 1;
        }
    } else if (mode == 2 && overPattern) {
        if (p.pBrake == 0) {
            ring();
            p.pBrake = 1;
        }
    } else if (mode == 2 && p.pBrake == 1 && static_cast<float>(p.pReleaseKmh) > v) {
        p.pReleaseKmh = basics.maxSpeedKmh;
        p.pBrake = 0;
        ring();
    }
}

void releaseCap() {
    if (p.pBrake == 1 && p.pReleaseKmh > p.pSlotFloorKmh) p.pReleaseKmh = p.pSlotFloorKmh;
}

// Strokes alternate A and B: every 1500 ms while braking, every 4000 ms while only the
// approach lamp is on. The first stroke comes one frame after the chime starts.
void chime() {
    if (p.pBrake == 0 && p.pApproachOn == 0) {
        p.pChimeDueMs = 0;
        return;
    }
    if (p.pChimeDueMs == 0) {
        p.pChimePhase = 0;
        p.pChimeDueMs = basics.nowMs;
        return;
    }
    if (p.pChimeDueMs > basics.nowMs) return;
    if (p.pChimePhase == 0) {
        p.pChimeASound = SoundCommand::once;
        p.pChimePhase = 1;
    } else {
        p.pChimeBSound = SoundCommand::once;
        p.pChimePhase = 0;
    }
    p.pChimeDueMs = add32(p.pChimeDueMs, p.pBrake != 0 ? chimeBrakingMs : chimeApproachMs);
}

// The override holds P's brake off; it ends by itself after 60 s except in mode 1.
void overrideUpkeep() {
    if (p.pOverrideOn != 1) return;
    p.pBrake = 0;
    if (p.pOverrideDeadlineMs == 0) {
        p.pOverrideDeadlineMs = add32(basics.nowMs, overrideLengthMs);
        p.pReleaseKmh = basics.maxSpeedKmh;
    } else if (p.pOverrideDeadlineMs <= basics.nowMs && basics.pEnabled != 1) {
        p.pOverrideOn = 0;
        p.pOverrideDeadlineMs = 0;
        p.pBellSound = SoundCommand::once;
        p.pOverrideSound = SoundCommand::silent;
    }
}

}  // namespace

void pSupervise() {
    // A frame within the curves' window has worked out the governing patterns with the curves;
    // the zone and the occupied slots, and so the active indication, stay as its first frame left them.
    if (pCurveCache.deferred == 0) activeIndication(governingPatterns());
    approachIndication();
    if (p.pOverrideOn == 0) brakeDecision();
    releaseCap();
    chime();
    overrideUpkeep();
    // Displays and Ps read the governing pattern including the stop target.
    if (p.pStopBrakeKmh < p.pPatternKmh) p.pPatternKmh = p.pStopBrakeKmh;
}

// The alarm starts once per P emergency in mode 1, and is silenced while Ps also brakes.
void pEmergencySoundEdge(bool psAlsoBrakes) {
    if (basics.pEnabled == 1 && p.pBrake == 2 && !psAlsoBrakes) {
        if (p.pEmergencySoundLatch == 0) p.pEmergencySound = SoundCommand::once;
        p.pEmergencySoundLatch = 1;
    } else {
        p.pEmergencySound = SoundCommand::silent;
        p.pEmergencySoundLatch = 0;
    }
}

}  // namespace corvane
