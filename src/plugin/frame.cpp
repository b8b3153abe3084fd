#include "plugin/frame.h"

#include <cmath>

#include "cab/cab.h"
#include "cab/cab_state.h"
#include "p/p.h"
#include "core/arith.h"
#include "core/basics.h"
#include "ps/ps.h"
#include "sn/sn.h"

namespace corvane {

Basics basics;

namespace {

// A pair window shrinks by the step while open; one the step overshoots is negative for one
// frame and 0 from the next.
double advanceWindow(double window, double stepM) { return window > 0.0 ? window - stepM : 0.0; }

}  // namespace

void advanceTimeAndDistance(int32_t frameTimeMs, float signedSpeedKmh) {
    basics.frameMs = sub32(frameTimeMs, basics.nowMs);
    // Single precision, division first: km/h * ms / 3600 = m.
    const float stepSingle = (signedSpeedKmh / 3600.0f) * static_cast<float>(basics.frameMs);
    // A step that is not a finite number (a speed the host sent as NaN or infinite, or one so
    // large that the product overflows) would leave the odometer infinite or NaN for the rest
    // of the run, and every target placed from it unsupervised: such a frame moves nothing.
    const double stepM = std::isfinite(stepSingle) ? stepSingle : 0.0;
    basics.codeDistanceM += stepM;
    basics.odometer += stepM;
    basics.snWindowAM = advanceWindow(basics.snWindowAM, stepM);
    basics.snWindowBM = advanceWindow(basics.snWindowBM, stepM);
    basics.snWindowCM = advanceWindow(basics.snWindowCM, stepM);
    basics.nowMs = frameTimeMs;
    basics.speedKmh = std::fabs(signedSpeedKmh);
}

HandleCommand runFrame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound) {
    advanceTimeAndDistance(state.time, state.speed);                                   // 1
    pEmergencySoundEdge();                                                             // 2
    formCommands();                                                                    // 3
    psWrongDirectionCheck(state.speed);                                                // 4
    psFrameValues();                                                                   // 5
    psPatternCurves();                                                                 // 6
    psCutOutClearing();                                                                // 7
    pPatternCurves();                                                                  // 8
    pEnd();                                                                            // 9
    psGoverningSpeeds();                                                               // 10
    if (basics.pEnabled != 0) pSupervise();                                            // 11
    psSupervise();                                                                     // 12
    snFrame();                                                                         // 13
    writeOutputs(panel, sound);                                                        // 14
    resetOneShotSounds();                                                              // 15
    return {cab.brakeCommand, cab.powerCommand, cab.reverserCommand, cab.auxCommand};  // 16
}

}  // namespace corvane
