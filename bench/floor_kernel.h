// The floor of the worst-case frame: a kernel that computes what the module's Elapse returns
// and writes in the benchmark's heaviest frames (every system on, every Ps and P target and
// slot set, the speed changing every frame) with the least work found, so that the module's
// cost can be judged against the work the frame really needs rather than against an empty call.
//
// It knows everything that stays fixed between two armings (targets, limits, decelerations and
// their products, the settings, the lamps and sounds of a frame in which nothing is latched)
// and per frame does only what depends on the clock and the speed. The lowest of several
// square roots is the square root of the lowest radicand (the root is monotone and correctly
// rounded), and a floor below a curve is the root of the larger of the floor's square and the
// radicand, so P's two governing speeds take one root each. No Ps curve comes near the flat
// speeds of the creep zone and the fixed limits in this scene: a bound on the Ps radicands
// (three products) shows it, and only a frame in which the bound comes within a rounding
// margin of them works every Ps curve out exactly. The decisions (Ps warning and brake, P
// approach and brake, the EB deadline) are made on the governing speeds as the module makes
// them. A frame it does not cover (a target passed, a brake or P approach already latched, an
// alarm due, a status input set) it reports (leftSteadyFrame) instead of computing.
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

// The governing speeds and the decisions of a frame, as the module keeps them.
struct FloorDecisions {
    double psPatternKmh, psWarnKmh;  // Ps, with P's allowance
    double pPatternKmh, pApproachKmh;
    int32_t psApproachWarn, psBrake, pApproachOn, pBrake;
    int32_t ebDeadlineMs;
};

// The same, read from the linked-in supervision code after a frame.
FloorDecisions moduleDecisions();

class FloorKernel {
public:
    void start(const FloorScene& scene);
    HandleCommand frame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound);
    const FloorDecisions& decisions() const { return d_; }

    // The frame number (from 1 after start) of the first frame it does not cover, or 0.
    long leftSteadyFrame() const { return leftAt_; }
    // Frames since start in which the Ps bound came near a flat speed and every Ps curve was
    // worked out exactly.
    long exactPsFrames() const { return exactPsFrames_; }

    // Works every Ps curve out as the module does, whatever the bound says (for tests of the
    // bound: the results must not change).
    void alwaysExactPs(bool on) { alwaysExactPs_ = on; }

private:
    bool stopsBeingSteady(bool changes) {
        if (changes && leftAt_ == 0) leftAt_ = frames_;
        return changes;
    }
    void exactPsGoverning(double odo, double speed, double& pattern, double& warn) const;

    FloorScene s_{};
    FloorDecisions d_{};
    // Cached by start. The flat speeds every Ps minimum starts from; the Ps bound's radicands
    // as one product less a constant (c * (target - odo) = c * target - c * odo) for the curves
    // of psDecel (long targets and slots, whose lowest is taken at start) and each stop set,
    // with the margin that covers the rounding of this rearrangement; the nearest point the
    // kernel must stay short of; P's starting squares and each slot's square and floor square.
    double psPatternStart_ = 0.0, psWarnStart_ = 0.0;
    double psPatternStartSquare_ = 0.0, psWarnStartSquare_ = 0.0;
    double psBoundC_[3]{}, psBoundAt0_[3]{}, psBoundDrop_[3]{};
    double psBoundMargin_ = 0.0;
    double nearestM_ = 0.0;
    double pBrakeStartSquare_ = 0.0, pApproachStartSquare_ = 0.0;
    double pStopAheadM_ = 0.0;
    double pSlotSquare_[floorPSlots]{}, pSlotFloorSquare_[floorPSlots]{};
    double odometer_ = 0.0;
    int32_t nowMs_ = 0;
    long frames_ = 0;
    long leftAt_ = 0;
    long exactPsFrames_ = 0;
    bool alwaysExactPs_ = false;
};

}  // namespace corvane::bench
