// The Ps frame's shortcut: while every armed target lies ahead and a bound shows that no curve
// comes near the flat speeds, the frame takes those and leaves each target's own values to
// psSettleDeferred. Here the same states run once with the shortcut allowed and once with every
// curve worked out, and must agree bit for bit, per-target values settled as a reader would.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ps/ps_internal.h"
#include "ps_fixture.h"

namespace corvane {
namespace {

struct Value {
    const char* name;
    double value;
};

// Everything of Ps a decision or the view reads from the curves.
std::vector<Value> curveValues() {
    std::vector<Value> v = {
        {"pattern", ps.psPatternKmh},
        {"warn", ps.psWarnKmh},
        {"longTargetA", ps.psLongTargetAM},
        {"longPatternA", ps.psLongPatternAKmh},
        {"longWarnA", ps.psLongWarnAKmh},
        {"longTargetB", ps.psLongTargetBM},
        {"longPatternB", ps.psLongPatternBKmh},
        {"longWarnB", ps.psLongWarnBKmh},
        {"stopTargetA", ps.psStopTargetAM},
        {"stopPatternA", ps.psStopPatternAKmh},
        {"stopWarnA", ps.psStopWarnAKmh},
        {"stopTargetB", ps.psStopTargetBM},
        {"stopPatternB", ps.psStopPatternBKmh},
        {"stopWarnB", ps.psStopWarnBKmh},
        {"gradeA", double(ps.psGradeA)},
        {"gradeB", double(ps.psGradeB)},
        {"creepEnd", ps.psCreepEndM},
        {"creepPattern", ps.psCreepPatternKmh},
        {"creepWarn", ps.psCreepWarnKmh},
        {"slotsLowestPattern", ps.psSlotsLowest.patternKmh},
        {"slotsLowestWarn", ps.psSlotsLowest.warnKmh},
    };
    for (int n = 0; n < psSlotCount; ++n) {
        v.push_back({"slotTarget", ps.psSlotTargetM[n]});
        v.push_back({"slotKmh", double(ps.psSlotKmh[n])});
        v.push_back({"slotPattern", ps.psSlotPatternKmh[n]});
        v.push_back({"slotWarn", ps.psSlotWarnKmh[n]});
    }
    return v;
}

class PsCurvesShortcut : public PsTest {
protected:
    // Long targets, both stop targets on gradients, six slots (one of 20 km/h) and fixed limit
    // A at 30 km/h (the flat speeds 30 and 25), worked out once at ODO: the bound holds.
    void armAt(double odo) {
        ps.psLongTargetAM = 2600.0;
        ps.psLongTargetBM = 2700.0;
        ps.psStopTargetAM = 2300.0;
        ps.psGradeA = 25;
        ps.psStopTargetBM = 2900.0;
        ps.psGradeB = 15;
        const double slotTargets[] = {2350.0, 2380.0, 2500.0, 2250.0, 2450.0, 2650.0};
        const int32_t slotKmh[] = {45, 70, 35, 20, 40, 60};
        for (int n = 0; n < 6; ++n) {
            ps.psSlotTargetM[n] = slotTargets[n];
            ps.psSlotKmh[n] = slotKmh[n];
        }
        ps.psFixedLimitAKmh = 30;
        ps.psFixedWarnAKmh = 25;
        psCurvesMayChange();
        curvesAt(odo, 60.0f);
        ASSERT_EQ(ps.psCurvesSteady, 1);
    }

    // The Ps phases of one frame that work out and use the curves.
    static void curvesAt(double odo, float speedKmh) {
        at(odo, speedKmh);
        psFrameValues(false);
        psPatternCurves();
        psCutOutClearing();
        psGoverningSpeeds();
    }

    // From STATE, one frame at ODO and SPEED with the shortcut allowed and one with every curve
    // worked out: the same values. Counts the frames the shortcut took. Leaves the shortcut's
    // state, unsettled, in ps.
    void sameBothWays(const PsState& state, double odo, float speedKmh) {
        ps = state;
        psCurvesMayChange();
        curvesAt(odo, speedKmh);
        const std::vector<Value> exact = curveValues();
        ps = state;
        curvesAt(odo, speedKmh);
        if (ps.psCurvesDeferred != 0) ++shortcuts;
        const PsState unsettled = ps;
        psSettleDeferred();
        psSettleDeferred();  // settling twice changes nothing
        const std::vector<Value> fast = curveValues();
        ps = unsettled;
        ASSERT_EQ(exact.size(), fast.size());
        for (size_t i = 0; i < exact.size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint64_t>(exact[i].value), std::bit_cast<uint64_t>(fast[i].value))
                << exact[i].name << " (value " << i << ") at " << odo << " m, " << speedKmh << " km/h: worked out "
                << exact[i].value << ", shortcut " << fast[i].value;
        }
    }

    int shortcuts = 0;
};

// Around the odometers where stop target A's pattern (at 5 km/h) and its warning speed (at
// 60 km/h) come down to the fixed limit and its warning speed, and where the 20 km/h slot's do:
// a millimetre either side in micrometres, and the 2000 representable odometers either side.
TEST_F(PsCurvesShortcut, SameResultsOnBothSidesOfTheBound) {
    armAt(1000.0);
    const PsState armed = ps;
    struct Edge {
        double odo;
        float speedKmh;
    };
    const double cStop = ps.psDecelA * 7.2;
    const double cSlot = ps.psDecel * 7.2;
    const Edge edges[] = {
        {2300.0 - 30.0 * 30.0 / cStop, 5.0f},
        {2300.0 - (25.0 * 25.0 + 60.0 * ps.psDecelA * 10) / cStop, 60.0f},
        {2250.0 - (30.0 * 30.0 - 20.0 * 20.0) / cSlot, 5.0f},
        {2250.0 - (25.0 * 25.0 + 60.0 * ps.psDecel * 10 - 20.0 * 20.0) / cSlot, 60.0f},
    };
    for (const Edge& edge : edges) {
        for (int i = -1000; i <= 1000; ++i) {
            sameBothWays(armed, edge.odo + i * 1e-6, edge.speedKmh);
            if (HasFatalFailure()) return;
        }
        double up = edge.odo;
        double down = edge.odo;
        for (int i = 0; i < 2000; ++i) {
            up = std::nextafter(up, 1e9);
            down = std::nextafter(down, -1e9);
            sameBothWays(armed, up, edge.speedKmh);
            sameBothWays(armed, down, edge.speedKmh);
            if (HasFatalFailure()) return;
        }
    }
    // The shortcut took frames short of each edge and left those within its margin (every one
    // of the 2000 representable odometers, which it takes when the margin is 0) and beyond.
    EXPECT_GT(shortcuts, 1000);
    EXPECT_LT(shortcuts, 4000);
}

// A drive from far before the targets to beyond the last, the speed sweeping up and down (now
// and then infinite, NaN or huge):
// targets come near, are reached, passed (a stop target past its margin is cleared) and slots
// held, frame after frame from the shortcut's own state, settled only now and then.
TEST_F(PsCurvesShortcut, SameResultsAcrossADrivePastEveryTarget) {
    armAt(0.0);
    PsState state = ps;
    for (int k = 0; k < 6000; ++k) {
        const double odo = k * 0.55;
        float speed = static_cast<float>(std::abs(k % 400 - 200)) * 0.7f;
        if (k % 97 == 0) speed = std::numeric_limits<float>::infinity();  // a hostile host's speeds
        if (k % 89 == 0) speed = std::numeric_limits<float>::quiet_NaN();
        if (k % 83 == 0) speed = 1e30f;
        sameBothWays(state, odo, speed);
        if (HasFatalFailure()) return;
        state = ps;
        if (k % 7 == 0) psSettleDeferred(), state = ps;
    }
    EXPECT_GT(shortcuts, 1000);
}

// The line maximum and the idle lift move the idle values, with which the flat speeds move.
TEST_F(PsCurvesShortcut, IdleValuesFollowTheLineMaximumAndTheIdleLift) {
    curvesAt(0.0, 50.0f);
    ASSERT_EQ(ps.psCurvesSteady, 1);
    basics.maxSpeedKmh = 90;
    curvesAt(1.0, 50.0f);
    EXPECT_EQ(ps.psPatternKmh, 90.0);
    EXPECT_EQ(ps.psLongPatternAKmh, 90.0);
    EXPECT_EQ(ps.psSlotWarnKmh[7], 85.0);
    psFrameValues(true);
    psPatternCurves();
    EXPECT_EQ(ps.psStopPatternBKmh, 140.0);
    EXPECT_EQ(ps.psCreepWarnKmh, 135.0);
}

}  // namespace
}  // namespace corvane
