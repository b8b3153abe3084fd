// The floor of the worst-case frame: a kernel that computes what the module's Elapse returns
// and writes in the benchmark's heaviest frame (every system on, a moving train, every Ps and
// P target and slot set) with the least work found, so that the module's cost can be judged
// against the work the frame really needs rather than against an empty call.
//
// It knows everything that stays fixed between two armings (targets, limits, decelerations and
// their products, the settings, the lamps and sounds of a frame in which nothing changes) and
// per frame does only what depends on the clock and the speed: the distance step, the 46
// square roots of the curves, the governing minimums, one test per pattern of whether anything
// could change (a target passed, a speed reached, an alarm due, a status input set), the three
// divisions (distance step, speed bar, limit bar) and the stores of the elements the module
// writes. A frame in which anything could change is outside what the kernel covers: it says
// so (leftSteadyFrame) instead of computing it, and the benchmark stops.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"

namespace corvane::bench {

constexpr int floorPsSlots = 8;
constexpr int floorPSlots = 10;

// The armed worst case as the module holds it, taken from the supervision code linked into the
// benchmark after the same calls that armed the module (floor_scene.cpp).
struct FloorScene {
    // Clock and position after the last arming frame.
    int32_t nowMs;
    double odometer;

    // Ps: long targets (deceleration psDecel), stop targets (their gradient-corrected
    // decelerations), the creep zone, the eight slots and the two fixed limits.
    double psDecel;
    double psLongTarget[2];
    double psLongFloorKmh, psLongWarnFloorKmh;
    double psStopTarget[2];
    double psStopDecel[2];
    double psCreepEndM;
    double psSlotTarget[floorPsSlots];
    int32_t psSlotKmh[floorPsSlots];
    double psFixedLimitKmh[2], psFixedWarnKmh[2];
    int32_t psApproachWarn;  // the train at or above the warning speed
    double maxSpeedKmh, maxWarnKmh;

    // P: the stop target, the ten slots in governing order, the P end.
    double pK;  // pDecel * 7.2
    double marginM;
    double pStopTargetM;
    bool pWestApplies;
    double pSlotPosition[floorPSlots];
    int32_t pSlotKmh[floorPSlots];
    double pEndM;

    // Cab.
    int32_t barFullNumber;
    double barFullGauge;
    double statusLimitKmh;  // PsMaxspeed: the status limit while every status input is 0
    bool pChimeSoundsSent, pBellSoundsSent;
    int32_t snNormalLamp;
    int32_t sound8Command;
    int32_t ebDeadlineMs;
    HandleCommand command;
};

// Takes the scene from the linked-in supervision code, after the caller armed it. Empty when
// the state is the armed worst case, else what differs (the kernel covers nothing else).
std::string captureFloorScene(FloorScene& scene);

class FloorKernel {
public:
    void start(const FloorScene& scene);
    HandleCommand frame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound);

    // The frame number (from 1 after start) of the first frame in which something could
    // change, or 0.
    long leftSteadyFrame() const { return leftAt_; }

private:
    bool stopsBeingSteady(bool changes) {
        if (changes && leftAt_ == 0) leftAt_ = frames_;
        return changes;
    }

    FloorScene s_{};
    // Cached by start: the minimums' starting values and each slot speed's square and floor.
    double psPatternStart_ = 0.0, psWarnStart_ = 0.0;
    double psSlotSquare_[floorPsSlots]{}, psSlotWarnFloor_[floorPsSlots]{};
    double pSlotSquare_[floorPSlots]{}, pSlotApproachFloor_[floorPSlots]{};
    double odometer_ = 0.0;
    int32_t nowMs_ = 0;
    long frames_ = 0;
    long leftAt_ = 0;
};

}  // namespace corvane::bench
