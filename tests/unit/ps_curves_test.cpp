// Ps pattern curves: long, stop, creep and slot patterns, their warning speeds, the values of
// the frame and the governing minimum; the cut-out clearing.
#include <cmath>

#include "p/p_state.h"
#include "ps_fixture.h"

namespace corvane {
namespace {

// Frames here take no time, so the odometer stays where at() puts it.
using PsCurves = PsTest;

TEST_F(PsCurves, LongPatternAndWarning) {
    at(1000.0, 80.0f);
    ps.psLongTargetAM = 1600.0;
    frame(80.0f);
    EXPECT_NEAR(ps.psLongPatternAKmh, 105.981, 1e-3);  // sqrt(600 * 2.6 * 7.2)
    EXPECT_NEAR(ps.psLongWarnAKmh, 95.666, 1e-3);      // sqrt(p^2 - 80 * 2.6 * 10)
    EXPECT_EQ(ps.psPatternKmh, ps.psLongPatternAKmh);
    EXPECT_EQ(ps.psWarnKmh, ps.psLongWarnAKmh);
}

TEST_F(PsCurves, LongPatternHoldsItsFloorNearAndBehindTheTarget) {
    ps.psLongTargetBM = 1600.0;
    at(1590.0, 60.0f);
    frame(60.0f);
    EXPECT_EQ(ps.psLongPatternBKmh, 65.0);
    EXPECT_EQ(ps.psLongWarnBKmh, 60.0);
    at(2500.0, 60.0f);
    frame(60.0f);
    frame(60.0f);
    EXPECT_EQ(ps.psLongPatternBKmh, 65.0);
    EXPECT_EQ(ps.psLongWarnBKmh, 60.0);
    EXPECT_EQ(ps.psLongTargetBM, 1600.0);
    EXPECT_EQ(ps.psPatternKmh, 65.0);
}

TEST_F(PsCurves, GradientGivesStopDistanceAndDeceleration) {
    const struct {
        int32_t grade;
        int32_t stopDistM;
        double decel;
    } cases[] = {{25, 560, 1.718}, {-25, 560, 1.718}, {15, 455, 2.0708}, {35, 765, 1.3652},
                 {0, 390, 2.6},    {10, 390, 2.2472}, {40, 390, 1.1888}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grade);
        start();
        ps.psGradeA = c.grade;
        ps.psGradeB = c.grade;
        frame(0.0f);
        EXPECT_EQ(ps.psStopDistAM, c.stopDistM);
        EXPECT_EQ(ps.psStopDistBM, c.stopDistM);
        EXPECT_NEAR(ps.psDecelA, c.decel, 1e-12);
        EXPECT_NEAR(ps.psDecelB, c.decel, 1e-12);
    }
}

// A pair beacon with gradient 25 and margin 10 places the stop target 550 m ahead.
TEST_F(PsCurves, StopPatternFromAPairOnAGradient) {
    at(2000.0, 50.0f);
    ps.psLongTargetAM = 3000.0;
    ps.psGradeA = 25;
    frame(50.0f);
    ASSERT_EQ(ps.psPatternActive, 1);
    beacon(55, 0, 0);
    basics.snWindowBM = 10.0;
    beacon(55, 0, 0);
    EXPECT_EQ(ps.psStopTargetAM, 2550.0);
    frame(50.0f);
    EXPECT_NEAR(ps.psStopPatternAKmh, 82.482, 1e-3);  // sqrt(550 * 1.718 * 7.2)
    EXPECT_EQ(ps.psPatternKmh, ps.psStopPatternAKmh);
}

TEST_F(PsCurves, StopTargetRemovedPastItsMarginWithItsGradient) {
    ps.psStopTargetAM = 1550.0;
    ps.psGradeA = 25;
    at(1540.0, 8.0f);
    frame(8.0f);
    at(1559.9, 8.0f);
    frame(8.0f);
    EXPECT_EQ(ps.psStopPatternAKmh, 10.0);
    EXPECT_EQ(ps.psStopWarnAKmh, 5.0);
    EXPECT_EQ(ps.psPatternKmh, 10.0);

    at(1560.1, 8.0f);
    frame(8.0f);
    EXPECT_EQ(ps.psStopTargetAM, 0.0);
    EXPECT_EQ(ps.psGradeA, 0);
    EXPECT_EQ(ps.psStopPatternAKmh, 120.0);
    EXPECT_EQ(ps.psStopDistAM, 560);
    frame(8.0f);
    EXPECT_EQ(ps.psStopDistAM, 390);
}

// A gradient correction larger than Psdecelerate leaves no braking curve: the stop pattern
// holds its floor instead of vanishing, so the train is still held to 10 km/h.
TEST_F(PsCurves, StopPatternWithoutDecelerationHoldsItsFloor) {
    start(1, 0, 1.0);
    ps.psGradeB = 35;
    ps.psStopTargetBM = 1500.0;
    at(1000.0, 40.0f);
    frame(40.0f);
    ASSERT_LT(ps.psDecelB, 0.0);
    EXPECT_EQ(ps.psStopPatternBKmh, 10.0);
    EXPECT_EQ(ps.psStopWarnBKmh, 5.0);
    EXPECT_EQ(ps.psPatternKmh, 10.0);
    EXPECT_EQ(ps.psWarnKmh, 5.0);

    at(1505.0, 10.0f);  // behind the target, within the margin
    frame(10.0f);
    EXPECT_EQ(ps.psStopPatternBKmh, 10.0);
    EXPECT_EQ(ps.psStopWarnBKmh, 5.0);
}

TEST_F(PsCurves, CreepZone) {
    at(1000.0, 20.0f);
    ps.psCreepEndM = 1080.0;
    frame(20.0f);
    EXPECT_EQ(ps.psCreepPatternKmh, 15.0);
    EXPECT_EQ(ps.psCreepWarnKmh, 10.0);
    EXPECT_EQ(ps.psPatternKmh, 15.0);
    EXPECT_EQ(ps.psWarnKmh, 10.0);

    at(1080.0, 20.0f);
    frame(20.0f);
    EXPECT_EQ(ps.psCreepEndM, 0.0);
    EXPECT_EQ(ps.psCreepPatternKmh, 120.0);
    EXPECT_EQ(ps.psPatternKmh, 120.0);
}

// Behind the Initialize position no zone is armed, so none may hold the train to 15 km/h.
TEST_F(PsCurves, UnarmedCreepZoneNeverActs) {
    frame(-20.0f, 540);  // 3 m back
    EXPECT_LT(basics.odometer, 0.0);
    EXPECT_EQ(ps.psCreepPatternKmh, 120.0);
    EXPECT_EQ(ps.psCreepWarnKmh, 115.0);
    EXPECT_EQ(ps.psPatternKmh, 120.0);
    EXPECT_EQ(ps.psWarnKmh, 115.0);
}

TEST_F(PsCurves, SlotBrakesToItsSpeedAndHoldsIt) {
    for (int slot : {0, 2}) {  // group 1 and group 2
        SCOPED_TRACE(slot + 1);
        start();
        at(1000.0, 80.0f);
        ps.psSlotTargetM[slot] = 1555.0;
        ps.psSlotKmh[slot] = 45;
        frame(80.0f);
        EXPECT_NEAR(ps.psSlotPatternKmh[slot], 111.421, 1e-3);  // sqrt(555 * 2.6 * 7.2 + 45^2)
        EXPECT_EQ(ps.psPatternKmh, ps.psSlotPatternKmh[slot]);

        at(1555.0, 45.0f);
        frame(45.0f);
        EXPECT_EQ(ps.psSlotPatternKmh[slot], 45.0);
        EXPECT_EQ(ps.psSlotWarnKmh[slot], 40.0);
        EXPECT_EQ(ps.psPatternKmh, 45.0);

        at(1604.0, 45.0f);
        frame(45.0f);
        EXPECT_EQ(ps.psPatternKmh, 45.0);

        at(1606.0, 45.0f);
        frame(45.0f);
        if (slot == 0) {
            EXPECT_EQ(ps.psSlotTargetM[slot], 0.0);
            EXPECT_EQ(ps.psSlotKmh[slot], 0);
            EXPECT_EQ(ps.psPatternKmh, 120.0);
        } else {
            EXPECT_EQ(ps.psSlotTargetM[slot], 1555.0);
            EXPECT_EQ(ps.psPatternKmh, 45.0);
        }
    }
}

// Close to a slot at high speed the warning radicand is negative: that warning has no value,
// takes no part in the governing warning speed and is not raised to the slot speed - 5.
TEST_F(PsCurves, SlotWarningWithoutValue) {
    ps.psSlotTargetM[4] = 1000.0;
    ps.psSlotKmh[4] = 45;
    at(1000.0, 100.0f);  // 45^2 - 100 * 2.6 * 10 < 0
    frame(100.0f);
    EXPECT_TRUE(std::isinf(ps.psSlotWarnKmh[4]));  // no value
    EXPECT_EQ(ps.psPatternKmh, 45.0);
    EXPECT_EQ(ps.psWarnKmh, 115.0);

    at(1010.0, 40.0f);  // behind the target it is not recomputed
    frame(40.0f);
    EXPECT_TRUE(std::isinf(ps.psSlotWarnKmh[4]));  // no value
    EXPECT_EQ(ps.psWarnKmh, 115.0);

    at(1000.0, 40.0f);  // 45^2 - 40 * 26 > 0: sqrt(985) is raised to 40
    frame(40.0f);
    EXPECT_EQ(ps.psSlotWarnKmh[4], 40.0);
    EXPECT_EQ(ps.psWarnKmh, 40.0);
}

TEST_F(PsCurves, SlotOfSpeedZeroIsCleared) {
    at(1000.0, 40.0f);
    ps.psSlotTargetM[5] = 1500.0;
    frame(40.0f);
    EXPECT_EQ(ps.psSlotTargetM[5], 0.0);
    EXPECT_EQ(ps.psPatternKmh, 120.0);
}

TEST_F(PsCurves, WithoutTargetsTheFixedLimitsAndMaximumGovern) {
    ps.psFixedLimitBKmh = 90;
    ps.psFixedWarnBKmh = 85;
    frame(0.0f);
    EXPECT_EQ(ps.psPatternKmh, 90.0);
    EXPECT_EQ(ps.psWarnKmh, 85.0);
}

TEST_F(PsCurves, IdleLiftWhileAPStopTargetExists) {
    p.pStopTargetM = 5000.0;
    frame(0.0f);
    EXPECT_EQ(ps.psIdleLiftKmh, 50);
    EXPECT_EQ(ps.psLongPatternAKmh, 170.0);
    EXPECT_EQ(ps.psLongWarnAKmh, 165.0);
    EXPECT_EQ(ps.psPatternKmh, 120.0);
    EXPECT_EQ(ps.psWarnKmh, 115.0);
}

TEST_F(PsCurves, CutOutClearsEverythingButSlotSpeeds) {
    at(1000.0, 40.0f);
    ps.psLongTargetAM = ps.psLongTargetBM = 1600.0;
    ps.psStopTargetAM = ps.psStopTargetBM = 1400.0;
    ps.psCreepEndM = 1050.0;
    ps.psGradeA = 25;
    ps.psGradeB = 35;
    for (int n = 0; n < psSlotCount; ++n) {
        ps.psSlotTargetM[n] = 1300.0;
        ps.psSlotKmh[n] = 50;
    }
    ps.psFixedLimitAKmh = 30;
    ps.psFixedWarnAKmh = 25;
    ps.psCutOut = 1;
    frame(40.0f);
    EXPECT_EQ(ps.psLongTargetAM, 0.0);
    EXPECT_EQ(ps.psLongTargetBM, 0.0);
    EXPECT_EQ(ps.psStopTargetAM, 0.0);
    EXPECT_EQ(ps.psStopTargetBM, 0.0);
    EXPECT_EQ(ps.psCreepEndM, 0.0);
    EXPECT_EQ(ps.psGradeA, 0);
    EXPECT_EQ(ps.psGradeB, 0);
    EXPECT_EQ(ps.psFixedLimitAKmh, 120);
    EXPECT_EQ(ps.psFixedWarnAKmh, 115);
    for (int n = 0; n < psSlotCount; ++n) {
        EXPECT_EQ(ps.psSlotTargetM[n], 0.0);
        EXPECT_EQ(ps.psSlotKmh[n], 50);
    }
    frame(40.0f);
    for (int n = 0; n < psSlotCount; ++n) EXPECT_EQ(ps.psSlotKmh[n], 0);
    EXPECT_EQ(ps.psPatternKmh, 120.0);
}

}  // namespace
}  // namespace corvane
