#include "plugin/frame.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "cab/cab.h"
#include "cab/cab_state.h"
#include "core/arith.h"
#include "core/basics.h"
#include "eb/eb.h"
#include "p/p.h"
#include "p/p_state.h"
#include "ps/ps.h"
#include "ps/ps_state.h"
#include "sn/sn.h"

namespace corvane {

namespace {

// A pair window shrinks by the step while open; one the step overshoots is negative for one
// frame and 0 from the next.
double advanceWindow(double window, double stepM) { return window > 0.0 ? window - stepM : 0.0; }

// The three pair windows; all closed (+0.0, the one value the step leaves as it is), they cost
// one test.
void advanceWindows(double stepM) {
    Basics& b = basics;
    if ((std::bit_cast<uint64_t>(b.snWindowAM) | std::bit_cast<uint64_t>(b.snWindowBM) |
         std::bit_cast<uint64_t>(b.snWindowCM)) == 0) {
        return;
    }
    b.snWindowAM = advanceWindow(b.snWindowAM, stepM);
    b.snWindowBM = advanceWindow(b.snWindowBM, stepM);
    b.snWindowCM = advanceWindow(b.snWindowCM, stepM);
}

// Phase 13, Sn: without P there is no P zone, so none holds Sn reset.
void snPhase() {
    if (basics.pEnabled == 0) pLeaveZone();
    snFrame(p.pZone);
}

// Phase 14, the outputs, the EB device's update among them. When the status flag that holds P
// reset (the previous frame's) kept P dark, P's brake demand drops.
void outputPhase(int32_t* panel, int32_t* sound) {
    ebUpdate();
    if (writeOutputs(panel, sound)) pDropBrake();
}

}  // namespace

void advanceTimeAndDistance(int32_t frameTimeMs, float signedSpeedKmh) {
    basics.frameMs = sub32(frameTimeMs, basics.nowMs);
    // Single precision, division first: km/h * ms / 3600 = m.
    const float stepSingle = (signedSpeedKmh / 3600.0f) * static_cast<float>(basics.frameMs);
    // A step that is not a finite number (a speed the host sent as NaN or infinite, or one so
    // large that the product overflows) would leave the odometer infinite or NaN for the rest
    // of the run, and every target placed from it unsupervised: such a frame moves nothing.
    const double stepM = std::isfinite(stepSingle) ? stepSingle : 0.0;
    psAdvanceCodeDistance(stepM);
    basics.odometer += stepM;
    advanceWindows(stepM);
    basics.nowMs = frameTimeMs;
    basics.speedKmh = std::fabs(signedSpeedKmh);
}

// A "once" has reached the host in this frame; from the next frame on each sound runs
// unchanged. The continuous sounds keep their commands.
void resetOneShotSounds() {
    psOneShotSoundsSent();
    pOneShotSoundsSent();
    snOneShotSoundsSent();
    cabOneShotSoundsSent();
}

void settleDeferredValues() {
    psSettleDeferred();
    pSettleDeferred();
}

// The phases in their fixed order. Every effect one system has on another is called from
// here, so this is the one place that shows how the systems are coupled within a frame.
HandleCommand runFrame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound) {
    advanceTimeAndDistance(state.time, state.speed);                // 1
    pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);  // 2
    // The commands are formed from the demands as they stand before this frame's supervision
    // runs: a demand raised in a frame reaches the host in the next one.
    formCommands();                        // 3
    psWrongDirectionCheck(state.speed);    // 4
    psFrameValues(p.pStopTargetM != 0.0);  // 5
    psPatternCurves();                     // 6
    psCutOutClearing();                    // 7
    pPatternCurves();                      // 8
    if (pEndReached()) {                   // 9
        pClear();
        snReset();
    }
    psGoverningSpeeds();                                                               // 10
    if (basics.pEnabled != 0) pSupervise();                                            // 11
    psSupervise(p.pPatternKmh, p.pActive == 1 && p.pOverrideOn == 0);                  // 12
    snPhase();                                                                         // 13
    outputPhase(panel, sound);                                                         // 14
    resetOneShotSounds();                                                              // 15
    return {cab.brakeCommand, cab.powerCommand, cab.reverserCommand, cab.auxCommand};  // 16
}

}  // namespace corvane
