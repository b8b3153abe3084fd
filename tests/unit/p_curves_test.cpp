// P braking and approach curves (k = 2.4 * 7.2 = 17.28, margin 10 m) and the P end.
#include <gtest/gtest.h>

#include <cmath>

#include "cab/cab_state.h"
#include "core/status_flags.h"
#include "p_fixture.h"
#include "sn/sn.h"
#include "sn/sn_state.h"

namespace corvane {
namespace {

using PCurves = PTest;

// Tolerance for the expected speeds given to two decimals; exact curves are checked against
// std::sqrt with 1e-9 instead.
constexpr double near = 0.005;

TEST_F(PCurves, StopTargetCurves) {
    p.pStopTargetM = 1510.0;
    at(1000.0, 80.0f);
    curves();
    // 510 m to go less the 10 m margin gives sqrt(500 * 17.28) = 92.95; the approach curve starts
    // 50 m further back, sqrt(450 * 17.28) = 88.18.
    EXPECT_NEAR(p.pStopBrakeKmh, 92.95, near);
    EXPECT_NEAR(p.pStopApproachKmh, 88.18, near);
}

TEST_F(PCurves, ApproachEndsSixtyMetresBeforeTheTargetAndBrakeHoldsInTheLastTen) {
    p.pStopTargetM = 1055.0;
    at(1000.0, 30.0f);
    curves();
    // 55 m to go less the margin leaves 45 m; the approach curve would need 55 - 60 = -5 m and so
    // stands at 0.
    const double brake = std::sqrt(45.0 * 17.28);
    EXPECT_NEAR(p.pStopBrakeKmh, brake, 1e-9);
    EXPECT_EQ(p.pStopApproachKmh, 0.0);
    at(1046.0, 10.0f);  // within the last 10 m: the brake curve holds
    curves();
    // Inside the margin the curve is not worked out again, so the value from 1000 m stays rather
    // than a root of a negative distance.
    EXPECT_NEAR(p.pStopBrakeKmh, brake, 1e-9);
    at(1054.9, 5.0f);
    curves();
    EXPECT_NEAR(p.pStopBrakeKmh, brake, 1e-9);

    at(1044.0, 10.0f);  // 1 m left: the curve stands at 4.2, the floor is 10
    curves();
    EXPECT_EQ(p.pStopBrakeKmh, 10.0);
}

// Where the approach curve would be 0, these cases give it a floor of 5 for West 1 whatever
// pWestOn, for West 2 only with pWestOn set, and none for West 0 or 3.
TEST_F(PCurves, WestFloorOfTheStopApproach) {
    struct Case {
        int32_t west;
        uint8_t westOn;
        double approach;
    };
    const Case cases[] = {{0, 1, 0.0}, {1, 0, 5.0}, {2, 0, 0.0}, {2, 1, 5.0}, {3, 1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "West " << c.west << " pWestOn " << int(c.westOn));
        // start() resets the module and reloads the settings with this case's West, so pWestOn is
        // set on a fresh run.
        start(1, c.west);
        p.pWestOn = c.westOn;
        p.pStopTargetM = 1055.0;
        at(1000.0, 30.0f);
        curves();
        EXPECT_EQ(p.pStopApproachKmh, c.approach);
    }
}

TEST_F(PCurves, TargetAnnouncedWithinTheMarginLeavesTheBrakeCurve) {
    at(1000.0, 30.0f);
    curves();
    // Without a target the stop curves stand at 125 and 120.
    EXPECT_EQ(p.pStopBrakeKmh, 125.0);
    EXPECT_EQ(p.pStopApproachKmh, 120.0);
    p.pStopTargetM = 1005.0;
    changed();
    curves();
    // A target 5 m ahead lies inside the 10 m margin: the brake curve keeps its earlier 125, while
    // the approach curve, 55 m short, drops to 0.
    EXPECT_EQ(p.pStopBrakeKmh, 125.0);
    EXPECT_EQ(p.pStopApproachKmh, 0.0);
}

// A stored position of 0 is no target and no overrun zone, also while the odometer is negative
// after rolling back past the start.
TEST_F(PCurves, NoTargetGivesTheLineMaximumWhateverTheOdometer) {
    for (double odometer : {0.0, 2500.0, -0.5, -30.0, -500.0}) {
        SCOPED_TRACE(odometer);
        at(odometer, 0.0f);
        curves();
        EXPECT_EQ(p.pStopBrakeKmh, 125.0);
        EXPECT_EQ(p.pStopApproachKmh, 120.0);
    }
}

TEST_F(PCurves, OverrunZone) {
    p.pStopTargetM = 1030.0;
    p.pOverrunEndM = 1110.0;
    at(1050.0, 12.0f);
    curves();
    // Between the passed target at 1030 and the overrun end at 1110 both curves drop to 15 and 10.
    EXPECT_EQ(p.pStopBrakeKmh, 15.0);
    EXPECT_EQ(p.pStopApproachKmh, 10.0);
    at(1110.0, 12.0f);
    curves();
    // At exactly the overrun end the zone no longer applies.
    EXPECT_EQ(p.pStopBrakeKmh, 125.0);
    EXPECT_EQ(p.pStopApproachKmh, 120.0);

    // An immediate stop arms the zone without any stop target.
    p.pStopTargetM = 0.0;
    changed();
    // With no target but the overrun end still 10 m ahead, the zone alone gives 15 and 10.
    at(1100.0, 12.0f);
    curves();
    EXPECT_EQ(p.pStopBrakeKmh, 15.0);
    EXPECT_EQ(p.pStopApproachKmh, 10.0);
}

TEST_F(PCurves, NoOverrunZoneBehindANegativeOdometer) {
    p.pStopTargetM = -90.0;  // announced after rolling back past the start
    at(-50.0, 12.0f);
    curves();
    // The target is 40 m behind, and with pOverrunEndM at 0 there is no zone, so the line values
    // stand.
    EXPECT_EQ(p.pStopBrakeKmh, 125.0);
    EXPECT_EQ(p.pStopApproachKmh, 120.0);
    at(-200.0, 12.0f);
    curves();
    // From -200 the target is 110 m ahead: brake sqrt((110 - 10) * 17.28), approach sqrt((110 -
    // 60) * 17.28).
    EXPECT_NEAR(p.pStopBrakeKmh, std::sqrt(100.0 * 17.28), 1e-9);
    EXPECT_NEAR(p.pStopApproachKmh, std::sqrt(50.0 * 17.28), 1e-9);
}

TEST_F(PCurves, LimitCurves) {
    struct Case {
        double odometer;
        double brake, approach;
    };
    // A 45 km/h limit at 1300 in slot 7a.
    const Case cases[] = {
        {1000.0, 84.91, 79.66},
        {1270.0, std::sqrt(30 * 17.28 + 2025.0), 40.98},
        {1300.5, 45.0, 40.0},
        {9000.0, 45.0, 40.0},  // pairs 7 to 10 never expire by distance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.odometer);
        // Limit curves take no margin: from 1000 the 300 m give sqrt(300 * 17.28 + 45²) = 84.91
        // and the approach, 50 m earlier, sqrt(250 * 17.28 + 45²) = 79.66; at 1270 it is sqrt(-20
        // * 17.28 + 2025) = 40.98.
        slotA(7) = {1300.0, 45, 0.0, 0.0};
        changed();
        at(c.odometer, 50.0f);
        curves();
        EXPECT_NEAR(slotA(7).brakeKmh, c.brake, near);
        EXPECT_NEAR(slotA(7).approachKmh, c.approach, near);
        // The lasting pair keeps its position past the point.
        EXPECT_EQ(slotA(7).positionM, 1300.0);
    }
    slotB(10) = {1010.0, 25, 0.0, 0.0};  // negative under the root: V - 5
    changed();
    at(1000.0, 50.0f);
    curves();
    // 10 m before a 25 limit the approach radicand is (10 - 50) * 17.28 + 625 = -66.2, so the
    // approach falls back to 25 - 5.
    EXPECT_EQ(slotB(10).approachKmh, 20.0);
}

TEST_F(PCurves, PairSixExpiresTwentyFiveMetresBeyondItsPoint) {
    slot6b() = {1000.0, 45, 0.0, 0.0};
    at(1020.0, 50.0f);
    curves();
    // 20 m past its point pair 6 still holds the limit's 45 and 40.
    EXPECT_EQ(slot6b().brakeKmh, 45.0);
    EXPECT_EQ(slot6b().approachKmh, 40.0);
    EXPECT_EQ(slot6b().positionM, 1000.0);
    at(1025.0, 50.0f);
    curves();
    // At 25 m past, the slot is emptied, and an empty slot reads 120 and 115.
    EXPECT_EQ(slot6b().positionM, 0.0);
    EXPECT_EQ(slot6b().limitKmh, 0);
    EXPECT_EQ(slot6b().brakeKmh, 120.0);
    EXPECT_EQ(slot6b().approachKmh, 115.0);
}

TEST_F(PCurves, PairSixLimitZeroIsAStopPoint) {
    slot6a() = {1000.0, 0, 0.0, 0.0};
    at(999.0, 10.0f);
    curves();
    // 1 m before a 0 limit: sqrt(1 * 17.28 + 0²).
    EXPECT_NEAR(slot6a().brakeKmh, std::sqrt(17.28), 1e-9);
    at(1000.0, 10.0f);
    curves();
    // On the point the curve is 0 and this pair 6 slot keeps its position.
    EXPECT_EQ(slot6a().brakeKmh, 0.0);
    EXPECT_EQ(slot6a().positionM, 1000.0);
}

TEST_F(PCurves, LastingSlotWithLimitZeroIsEmptied) {
    slotA(8) = {1500.0, 0, 0.0, 0.0};
    at(1000.0, 50.0f);
    curves();
    // A 0 limit in pairs 7 to 10 is dropped on the first curves() call.
    EXPECT_EQ(slotA(8).positionM, 0.0);
    EXPECT_EQ(slotA(8).brakeKmh, 120.0);
    EXPECT_EQ(slotA(8).approachKmh, 115.0);
}

TEST_F(PCurves, PassingTheEndResetsP) {
    at(1000.0, 50.0f);
    p.pEndM = 1100.0;
    p.pStopTargetM = 1500.0;
    p.pStopId = 42;
    p.pOverrunEndM = 1600.0;
    p.pZone = 2;
    p.pBrake = 1;
    p.pWestOn = 1;
    p.pDualSlots = 1;
    p.pOverrideOn = 1;
    p.pOverrideDeadlineMs = 70000;
    p.pOverrideSound = 0;
    sn.snState = 2;
    for (PLimitSlot& s : p.pSlots) s = {1400.0, 40, 0.0, 0.0};

    basics.odometer = 1100.0;  // reaching the end is not passing it
    if (pEndReached()) {
        pClear();
        snReset();
    }
    // pEndReached needs the odometer strictly beyond pEndM, so nothing is cleared at 1100.
    EXPECT_EQ(p.pEndM, 1100.0);
    EXPECT_EQ(p.pZone, 2);

    basics.odometer = 1100.5;
    if (pEndReached()) {
        pClear();
        snReset();
    }
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pEndM, 0.0);
    for (const PLimitSlot& s : p.pSlots) {
        EXPECT_EQ(s.positionM, 0.0);
        // pClear zeroes each slot's position but keeps its limit.
        EXPECT_EQ(s.limitKmh, 40);
    }
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(p.pOverrideOn, 0);
    EXPECT_EQ(p.pOverrideDeadlineMs, 0);
    EXPECT_EQ(p.pOverrideSound, -10000);
    EXPECT_EQ(p.pZone, 0);
    // Kept:
    EXPECT_EQ(p.pBrake, 1);
    EXPECT_EQ(p.pStopId, 42);
    EXPECT_EQ(p.pOverrunEndM, 1600.0);
    EXPECT_EQ(p.pWestOn, 1);
    EXPECT_EQ(p.pDualSlots, 1);
}

TEST_F(PCurves, StatusFlagResetsPEveryFrame) {
    // With this status flag set, pEndReached reports true although no end is set, so every check
    // clears P.
    statusFlags.atcFlag53 = 1;
    at(1000.0, 50.0f);
    p.pStopTargetM = 1500.0;
    p.pZone = 1;
    if (pEndReached()) {
        pClear();
        snReset();
    }
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pZone, 0);
    slotA(9) = {1200.0, 30, 0.0, 0.0};
    if (pEndReached()) {
        pClear();
        snReset();
    }
    // A slot written after the first clearing is emptied by the next one.
    EXPECT_EQ(slotA(9).positionM, 0.0);
}

TEST_F(PCurves, EndFrameJudgesTheOldStopPatternButNoSlots) {
    start(2);
    p.pEndM = 1000.0;
    p.pStopTargetM = 1210.0;
    slotA(7) = {900.0, 30, 0.0, 0.0};
    // pPhases runs the curves before the end check, so this frame's stop curve still uses the
    // target at 1210: 1210 - 1000.5 - 10 = 199.5 m.
    frameAt(100, 50.0f, 1000.5);
    const double oldStopBrake = std::sqrt(199.5 * 17.28);  // about 58.7, computed before the reset
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_NEAR(p.pStopBrakeKmh, oldStopBrake, 1e-9);
    EXPECT_EQ(p.pBrake, 0);  // the passed 30 km/h limit of slot 7a no longer counts
    // Supervision runs after the clearing, so the old stop curve alone governs and 50 km/h stays
    // below it.
    EXPECT_NEAR(p.pPatternKmh, oldStopBrake, 1e-9);
    // The next frame has no target left: the stop curve is back at 125 and the pattern at 120.
    frameAt(200, 50.0f, 1001.0);
    EXPECT_EQ(p.pStopBrakeKmh, 125.0);
    EXPECT_EQ(p.pPatternKmh, 120.0);
}

TEST_F(PCurves, CurvesAndEndRunWithPSwitchedOff) {
    start(0);
    p.pStopTargetM = 1510.0;
    p.pEndM = 1200.0;
    p.pZone = 1;
    // With P off, basics.pEnabled is 0 and pSupervise is skipped, but the curves are still worked
    // out.
    frameAt(100, 80.0f, 1000.0);
    EXPECT_NEAR(p.pStopBrakeKmh, 92.95, near);
    EXPECT_EQ(p.pPatternKmh, 0.0);  // the governing patterns wait for P switched on
    // The end check runs whatever P's setting, so passing 1200 clears the target and the zone.
    frameAt(200, 80.0f, 1200.5);
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pZone, 0);
}

}  // namespace
}  // namespace corvane
