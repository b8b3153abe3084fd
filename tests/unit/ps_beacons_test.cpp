// Ps beacons: the code register, targets, releases, gradients, fixed limits, the maximum
// speed, cut-out and pairs.
#include <climits>

#include "ps/ps_state.h"
#include "ps_fixture.h"

namespace corvane {
namespace {

using PsBeacons = PsTest;

// Odometer 1000, margin 10: a long target lies at 1645, a type-70 stop target at 1090.
constexpr double odo = 1000.0;
constexpr double longAt = 1645.0;
constexpr double stopAt = 1090.0;

// A type-14 beacon at standstill leaves the earlier code 90 and its 12 m untouched. Once moving at
// 30 km/h, it stores even INT_MIN as the code and resets the distance since the code to 0.
TEST_F(PsBeacons, CodeCoilStoresAnyValueOnlyWhileMoving) {
    at(odo, 0.0f);
    afterCode(90, 12.0);
    beacon(14, 0, 95);
    EXPECT_EQ(ps.psCode, 90);
    EXPECT_EQ(ps.psCodeDistanceM, 12.0);

    at(odo, 30.0f);
    beacon(14, 0, INT_MIN);
    EXPECT_EQ(ps.psCode, INT_MIN);
    EXPECT_EQ(ps.psCodeDistanceM, 0.0);
}

// One row per case: the beacon's type, signal and optional value, then the code read before it
// with its distance, the speed and the cut-out. The expected long targets A and B, stop target A
// and remaining code follow; 0 stands for no target or no code.
struct TargetCase {
    const char* name;
    int32_t type, signal, optional;
    int32_t code;
    double codeDistanceM;
    float speedKmh;
    int32_t cutOut;
    double longA, longB, stopA;
    int32_t codeAfter;
};

// The rows pin down the choice of target. Type 11 sets B and uses up code 95 only when 95 lies
// under 25 m back, so 24.9 m chooses B and 25.0 m falls to A. Type 70 with 80 picks long B after
// 95, stop A after 108 within 25 m, and long A otherwise. A cut-out, standstill or signal 1 on
// type 11 sets nothing.
TEST_F(PsBeacons, LongAndStopTargets) {
    const TargetCase cases[] = {
        {"11 alone: set A, code left", 11, 0, 0, 90, 10.0, 40.0f, 0, longAt, 0, 0, 90},
        {"11 after 95: set B, code used", 11, 0, 0, 95, 24.9, 40.0f, 0, 0, longAt, 0, 0},
        {"11 at 25 m after 95: set A", 11, 0, 0, 95, 25.0, 40.0f, 0, longAt, 0, 0, 95},
        {"11 with a signal", 11, 1, 0, 0, 30.0, 40.0f, 0, 0, 0, 0, 0},
        {"11 cut out", 11, 0, 0, 0, 30.0, 40.0f, 1, 0, 0, 0, 0},
        {"11 standing", 11, 0, 0, 0, 30.0, 0.0f, 0, 0, 0, 0, 0},
        {"70/80 after 95: long B", 70, 0, 80, 95, 3.0, 90.0f, 0, 0, longAt, 0, 0},
        {"70/80 after 108: stop A", 70, 0, 80, 108, 24.0, 90.0f, 0, 0, 0, stopAt, 0},
        {"70/80 at 25 m after 108: long A", 70, 0, 80, 108, 25.0, 90.0f, 0, longAt, 0, 0, 0},
        {"70/80 after 90: long A, 90 used", 70, 0, 80, 90, 5.0, 90.0f, 0, longAt, 0, 0, 0},
        {"70/80 after 95, cut out", 70, 0, 80, 95, 3.0, 90.0f, 1, 0, 0, 0, 95},
        {"70/80 alone, cut out", 70, 0, 80, 0, 30.0, 90.0f, 1, 0, 0, 0, 0},
        {"70/80 standing", 70, 0, 80, 0, 30.0, 0.0f, 0, 0, 0, 0, 0},
        {"70/103 with signal 0", 70, 0, 103, 90, 5.0, 90.0f, 0, 0, 0, 0, 90},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row restarts the fixture before applying its own odometer, code and cut-out.
        start();
        at(odo, c.speedKmh);
        afterCode(c.code, c.codeDistanceM);
        // The cut-out is set after afterCode(), just before the beacon, so it is in force when the
        // beacon is read.
        ps.psCutOut = c.cutOut;
        beacon(c.type, c.signal, c.optional);
        EXPECT_EQ(ps.psLongTargetAM, c.longA);
        EXPECT_EQ(ps.psLongTargetBM, c.longB);
        EXPECT_EQ(ps.psStopTargetAM, c.stopA);
        EXPECT_EQ(ps.psCode, c.codeAfter);
    }
}

// A type-11 beacon replaces an existing long target A of 1200 with its own 1645 even though 1200
// is nearer.
TEST_F(PsBeacons, ExistingTargetIsOverwritten) {
    at(odo, 40.0f);
    ps.psLongTargetAM = 1200.0;
    beacon(11, 0, 0);
    EXPECT_EQ(ps.psLongTargetAM, longAt);
}

// Names the set, if any, that a release row expects to be emptied.
enum class Cleared { none, a, b };

struct ReleaseCase {
    const char* name;
    int32_t type, signal, optional;
    int32_t code;
    float speedKmh;
    int32_t cutOut;
    Cleared cleared;
    int32_t codeAfter;
};

// Type 1 after 95 clears set B and uses up the code even at standstill; after 90 it clears A and
// keeps 90. Type 13 needs signal 1 and chooses B only while moving. Type 70 with 103 needs motion
// and consumes 90 as well. Any cut-out blocks every release.
TEST_F(PsBeacons, Releases) {
    const ReleaseCase cases[] = {
        {"1 after 95, standing: set B, code used", 1, 1, 0, 95, 0.0f, 0, Cleared::b, 0},
        {"1 after 90: set A, code left", 1, 1, 0, 90, 40.0f, 0, Cleared::a, 90},
        {"1 cut out", 1, 1, 0, 95, 40.0f, 1, Cleared::none, 95},
        {"13 after 95, moving: set B, code used", 13, 1, 0, 95, 40.0f, 0, Cleared::b, 0},
        {"13 after 95, standing: set A", 13, 1, 0, 95, 0.0f, 0, Cleared::a, 95},
        {"13 with signal 0", 13, 0, 0, 95, 40.0f, 0, Cleared::none, 95},
        {"13 cut out", 13, 1, 0, 0, 40.0f, 1, Cleared::none, 0},
        {"70/103 after 95: set B", 70, 1, 103, 95, 40.0f, 0, Cleared::b, 0},
        {"70/103 after 90: set A, code used", 70, 1, 103, 90, 40.0f, 0, Cleared::a, 0},
        {"70/103 standing", 70, 1, 103, 90, 0.0f, 0, Cleared::none, 90},
        {"70/103 cut out", 70, 1, 103, 90, 40.0f, 1, Cleared::none, 90},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        at(odo, c.speedKmh);
        afterCode(c.code, 10.0);
        ps.psCutOut = c.cutOut;
        // Both sets get distinct nonzero targets and gradients, so a cleared set reads all zeros
        // while an untouched set keeps its own numbers.
        ps.psLongTargetAM = 2000.0;
        ps.psStopTargetAM = 2100.0;
        ps.psGradeA = 25;
        ps.psLongTargetBM = 3000.0;
        ps.psStopTargetBM = 3100.0;
        ps.psGradeB = 15;
        beacon(c.type, c.signal, c.optional);
        // A cleared set loses its long target, stop target and gradient together; the other set
        // must stay exactly as loaded.
        const bool a = c.cleared == Cleared::a;
        const bool b = c.cleared == Cleared::b;
        EXPECT_EQ(ps.psLongTargetAM, a ? 0.0 : 2000.0);
        EXPECT_EQ(ps.psStopTargetAM, a ? 0.0 : 2100.0);
        EXPECT_EQ(ps.psGradeA, a ? 0 : 25);
        EXPECT_EQ(ps.psLongTargetBM, b ? 0.0 : 3000.0);
        EXPECT_EQ(ps.psStopTargetBM, b ? 0.0 : 3100.0);
        EXPECT_EQ(ps.psGradeB, b ? 0 : 15);
        EXPECT_EQ(ps.psCode, c.codeAfter);
    }
}

// A release leaves a set's gradient while the set has no stop target to clear.
TEST_F(PsBeacons, ReleaseWithoutStopTargetKeepsGradient) {
    at(odo, 40.0f);
    ps.psLongTargetAM = 2000.0;
    ps.psGradeA = 25;
    // With no code read, this release falls to set A.
    beacon(1, 1, 0);
    EXPECT_EQ(ps.psLongTargetAM, 0.0);
    EXPECT_EQ(ps.psGradeA, 25);
}

// A type-1 beacon sets a creep zone only from stop target A. A long target B alone gives none, and
// the code read before does not matter. With stop target A at 1500 the zone ends 80 m ahead, at
// 1080. A cut-out or standstill sets nothing.
TEST_F(PsBeacons, TypeOneCreepZoneLooksAtSetAOnly) {
    at(odo, 40.0f);
    ps.psLongTargetBM = 3000.0;
    beacon(1, 0, 0);
    EXPECT_EQ(ps.psCreepEndM, 0.0);

    ps.psStopTargetAM = 1500.0;
    afterCode(95, 5.0);  // the set chosen does not matter
    beacon(1, 0, 0);
    EXPECT_EQ(ps.psCreepEndM, 1080.0);

    // The zone is reset first, so the cut-out step would show if it were set again.
    ps.psCreepEndM = 0.0;
    ps.psCutOut = 1;
    beacon(1, 0, 0);
    EXPECT_EQ(ps.psCreepEndM, 0.0);

    ps.psCutOut = 0;
    at(odo, 0.0f);
    beacon(1, 0, 0);
    EXPECT_EQ(ps.psCreepEndM, 0.0);
}

// Type 1 restores fixed limit A to 120 with warning 115 for both signals and both speeds, even
// while cut out.
TEST_F(PsBeacons, EveryTypeOneResetsFixedLimitA) {
    const int32_t signals[] = {0, 1};
    const float speeds[] = {0.0f, 40.0f};
    for (int32_t signal : signals) {
        for (float speed : speeds) {
            start();
            at(odo, speed);
            ps.psCutOut = 1;
            ps.psFixedLimitAKmh = 30;
            ps.psFixedWarnAKmh = 25;
            beacon(1, signal, 0);
            EXPECT_EQ(ps.psFixedLimitAKmh, 120);
            EXPECT_EQ(ps.psFixedWarnAKmh, 115);
        }
    }
}

struct GradientCase {
    const char* name;
    int32_t code;
    double codeDistanceM;
    int32_t optional;
    int32_t cutOut;
    int32_t gradeA, gradeB, codeAfter;
};

// Type 0 carries a gradient in its optional value. After 108 read more than 25 m back it goes to
// set A and uses up the code; exactly 25.0 m does nothing. After 95 it goes to B and keeps the
// code; after 90 it is ignored. The sign is dropped, and INT_MIN gives INT_MAX. A value of 0 still
// consumes 108.
TEST_F(PsBeacons, Gradients) {
    const GradientCase cases[] = {
        {"after 108: set A, code used", 108, 25.1, -25, 0, 25, 0, 0},
        {"108 only 25 m back", 108, 25.0, 25, 0, 0, 0, 108},
        {"after 108, no value: code used", 108, 30.0, 0, 0, 0, 0, 0},
        {"after 95: set B, code left", 95, 30.0, 35, 0, 0, 35, 95},
        {"after 90", 90, 30.0, 35, 0, 0, 0, 90},
        {"cut out", 108, 30.0, 25, 1, 0, 0, 108},
        {"most negative value", 108, 30.0, INT_MIN, 0, INT_MAX, 0, 0},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With the plain start() the same beacon is ignored and 108 stays; see GradientNeedsSn.
        start(1, 1);
        at(odo, 40.0f);
        afterCode(c.code, c.codeDistanceM);
        ps.psCutOut = c.cutOut;
        beacon(0, 0, c.optional);
        EXPECT_EQ(ps.psGradeA, c.gradeA);
        EXPECT_EQ(ps.psGradeB, c.gradeB);
        EXPECT_EQ(ps.psCode, c.codeAfter);
    }
}

// The gradient sets psDecelA inside the beacon call: 1.718 for gradient 25, as in the curves
// table.
TEST_F(PsBeacons, GradientUpdatesDecelerationAtOnce) {
    start(1, 1);
    at(odo, 40.0f);
    afterCode(108, 40.0);
    beacon(0, 0, 25);
    EXPECT_NEAR(ps.psDecelA, 1.718, 1e-12);
    EXPECT_EQ(ps.psStopDistAM, 0);  // the stop distance waits for the next frame
}

TEST_F(PsBeacons, GradientNeedsSn) {
    at(odo, 40.0f);
    afterCode(108, 40.0);
    beacon(0, 0, 25);
    EXPECT_EQ(ps.psGradeA, 0);
    EXPECT_EQ(ps.psCode, 108);
}

// Type 64 sets the maximum speed to the value's magnitude capped at 120, so -80 gives 80, 150
// gives 120, and INT_MIN gives 120. Both fixed limits take that value and both warnings sit 5
// below it, so 0 gives warnings of -5. The cap itself stays 120.
TEST_F(PsBeacons, MaximumSpeed) {
    const struct { int32_t optional, maxKmh; } cases[] = {{-80, 80}, {150, 120}, {120, 120}, {0, 0}, {INT_MIN, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.optional);
        start();
        at(odo, 0.0f);
        ps.psFixedLimitAKmh = 30;
        beacon(64, 0, c.optional);
        EXPECT_EQ(basics.maxSpeedKmh, c.maxKmh);
        EXPECT_EQ(basics.maxSpeedCapKmh, 120);
        EXPECT_EQ(ps.psFixedLimitAKmh, c.maxKmh);
        EXPECT_EQ(ps.psFixedLimitBKmh, c.maxKmh);
        EXPECT_EQ(ps.psFixedWarnAKmh, c.maxKmh - 5);
        EXPECT_EQ(ps.psFixedWarnBKmh, c.maxKmh - 5);
    }
}

struct FixedCase {
    const char* name;
    int32_t type, signal, optional;
    int32_t code;
    double codeDistanceM;
    float speedKmh;
    int32_t cutOut;
    int32_t limitA, warnA, limitB, warnB, codeAfter;
};

// Both fixed limits start at 77 (warning 72) so that a reset to the maximum shows.
TEST_F(PsBeacons, FixedLimitsAfterCode108) {
    // All rows follow code 108. With 70/90, 2 m sets A to 50 and 4 m sets A to 30, while 0 m and 3
    // m do nothing; at 6 m or cut out, 90 is stored as the new code instead. Type 19 sets A to 30
    // or 50 below 5 m, even standing, but never to 40. With 70/85 and type 20, the near distance
    // sets B to 25 and the farther one returns B to 120. Every acting row uses up 108.
    const FixedCase cases[] = {
        {"70/90 at 2 m: A 50", 70, 0, 90, 108, 2.0, 40.0f, 0, 50, 45, 77, 72, 0},
        {"70/90 at 4 m: A 30", 70, 0, 90, 108, 4.0, 40.0f, 0, 30, 25, 77, 72, 0},
        {"70/90 at 3 m: nothing", 70, 0, 90, 108, 3.0, 40.0f, 0, 77, 72, 77, 72, 108},
        {"70/90 at 0 m: nothing", 70, 0, 90, 108, 0.0, 40.0f, 0, 77, 72, 77, 72, 108},
        {"70/90 at 6 m: stored", 70, 0, 90, 108, 6.0, 40.0f, 0, 77, 72, 77, 72, 90},
        {"70/90 cut out: stored", 70, 0, 90, 108, 2.0, 40.0f, 1, 77, 72, 77, 72, 90},
        {"70/85 at 2 m: B 25", 70, 1, 85, 108, 2.0, 40.0f, 0, 77, 72, 25, 20, 0},
        {"70/85 at 4 m: B maximum", 70, 1, 85, 108, 4.0, 40.0f, 0, 77, 72, 120, 115, 0},
        {"70/85 at 3 m: nothing", 70, 1, 85, 108, 3.0, 40.0f, 0, 77, 72, 77, 72, 108},
        {"70/85 cut out", 70, 1, 85, 108, 2.0, 40.0f, 1, 77, 72, 77, 72, 108},
        {"19/30 at 4.9 m", 19, 0, 30, 108, 4.9, 40.0f, 0, 30, 25, 77, 72, 0},
        {"19/50 at 0 m, standing", 19, 0, 50, 108, 0.0, 0.0f, 0, 50, 45, 77, 72, 0},
        {"19/30 at 5 m", 19, 0, 30, 108, 5.0, 40.0f, 0, 77, 72, 77, 72, 108},
        {"19/40", 19, 0, 40, 108, 1.0, 40.0f, 0, 77, 72, 77, 72, 108},
        {"19/30 cut out", 19, 0, 30, 108, 1.0, 40.0f, 1, 77, 72, 77, 72, 108},
        {"20 at 2 m, standing: B 25", 20, 0, 0, 108, 2.0, 0.0f, 0, 77, 72, 25, 20, 0},
        {"20 at 3 m: B maximum", 20, 0, 0, 108, 3.0, 40.0f, 0, 77, 72, 120, 115, 0},
        {"20 at 6 m: nothing", 20, 0, 0, 108, 6.0, 40.0f, 0, 77, 72, 77, 72, 108},
        {"20 at 0 m: nothing", 20, 0, 0, 108, 0.0, 40.0f, 0, 77, 72, 77, 72, 108},
        {"20 cut out", 20, 0, 0, 108, 2.0, 40.0f, 1, 77, 72, 77, 72, 108},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        at(odo, c.speedKmh);
        afterCode(c.code, c.codeDistanceM);
        ps.psCutOut = c.cutOut;
        // Start values of 77/72 differ from 120 and from every limit a beacon sets, so any change
        // shows.
        ps.psFixedLimitAKmh = ps.psFixedLimitBKmh = 77;
        ps.psFixedWarnAKmh = ps.psFixedWarnBKmh = 72;
        beacon(c.type, c.signal, c.optional);
        EXPECT_EQ(ps.psFixedLimitAKmh, c.limitA);
        EXPECT_EQ(ps.psFixedWarnAKmh, c.warnA);
        EXPECT_EQ(ps.psFixedLimitBKmh, c.limitB);
        EXPECT_EQ(ps.psFixedWarnBKmh, c.warnB);
        EXPECT_EQ(ps.psCode, c.codeAfter);
    }
}

// Only the return to the maximum ends a type-20 beacon before its P share.
TEST_F(PsBeacons, TypeTwentyEndsOnlyAfterTheReturnToMaximum) {
    const BeaconRecord b{20, 0, 0.0f, 0};
    afterCode(108, 2.0);
    // At 2 m the beacon sets B to 25, yet this returns false; only the 4 m return to the maximum
    // returns true, and 7 m returns false.
    EXPECT_FALSE(psFixedLimitBBeacon(b));
    afterCode(108, 4.0);
    EXPECT_TRUE(psFixedLimitBBeacon(b));
    afterCode(108, 7.0);
    EXPECT_FALSE(psFixedLimitBBeacon(b));
}

// Type 70 with 95 or 90 stores the code and resets its distance, even while cut out. 85 is never
// stored, and 80 with signal 1 is not stored without a code before it. 100 leaves the earlier 95
// and its 12 m in place.
TEST_F(PsBeacons, FrequencyCodesStored) {
    const struct {
        const char* name;
        int32_t signal, optional, code;
        int32_t cutOut;
        int32_t codeAfter;
        bool distanceReset;
    } cases[] = {
        {"95 alone", 0, 95, 0, 0, 95, true},
        {"95 after 90 while cut out", 0, 95, 90, 1, 95, true},
        {"90 alone", 1, 90, 108, 0, 90, true},
        {"85 alone: never stored", 0, 85, 0, 0, 0, false},
        {"80 with a signal alone", 1, 80, 0, 0, 0, false},
        {"another code", 0, 100, 95, 0, 95, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        at(odo, 40.0f);
        afterCode(c.code, c.code == 108 ? 10.0 : 12.0);
        ps.psCutOut = c.cutOut;
        beacon(70, c.signal, c.optional);
        EXPECT_EQ(ps.psCode, c.codeAfter);
        // Every row starts from a nonzero distance, so a reading of 0 can only come from the
        // beacon.
        EXPECT_EQ(ps.psCodeDistanceM == 0.0, c.distanceReset);
    }
}

// Type 50 with signal 1 after code 90 cuts out at 2 m and cuts back in at 4 m. Both times it
// replaces the code with 108 and zeroes the distance.
TEST_F(PsBeacons, CutOutAndCutInAfterCode90) {
    at(odo, 40.0f);
    afterCode(90, 2.0);
    beacon(50, 1, 0);
    EXPECT_EQ(ps.psCutOut, 1);
    EXPECT_EQ(ps.psCode, 108);
    EXPECT_EQ(ps.psCodeDistanceM, 0.0);

    afterCode(90, 4.0);
    beacon(50, 1, 0);
    EXPECT_EQ(ps.psCutOut, 0);
    EXPECT_EQ(ps.psCode, 108);
    EXPECT_EQ(ps.psCodeDistanceM, 0.0);

    // At 3 to 6 m it only cuts back in; at 6 m nothing.
    afterCode(90, 4.0);
    beacon(50, 1, 0);
    EXPECT_EQ(ps.psCutOut, 0);
    // The cut-out is forced on so the 6 m beacon visibly leaves it alone.
    ps.psCutOut = 1;
    afterCode(90, 6.0);
    beacon(50, 1, 0);
    EXPECT_EQ(ps.psCutOut, 1);
    EXPECT_EQ(ps.psCode, 108);
}

// Type 50 with a nonzero value, or at standstill, changes neither the cut-out nor code 90 and its
// 2 m.
TEST_F(PsBeacons, CutOutCoilWithValueOrStandingDoesNothing) {
    at(odo, 40.0f);
    afterCode(90, 2.0);
    beacon(50, 1, 5);
    EXPECT_EQ(ps.psCutOut, 0);
    EXPECT_EQ(ps.psCode, 90);
    EXPECT_EQ(ps.psCodeDistanceM, 2.0);

    at(odo, 0.0f);
    beacon(50, 1, 0);
    EXPECT_EQ(ps.psCutOut, 0);
    EXPECT_EQ(ps.psCode, 90);
}

// Pairs of type 55: the first opens the window (25 m), the second places the stop target.
class PsPairs : public PsTest {
protected:
    // The stop distances 560 and 765 match gradients 25 and 35 in the curves table, so pair
    // positions can be checked by hand.
    void SetUp() override {
        PsTest::SetUp();
        ps.psPatternActive = 1;
        ps.psStopDistAM = 560;
        ps.psStopDistBM = 765;
        at(odo, 40.0f);
    }

    // The second beacon of a pair 15 m after the first.
    static void second(int32_t type) {
        basics.odometer = odo + 15.0;
        // Type 12 uses window A, 55 uses B and any other type uses C. Leaving 10 m in the window,
        // with the odometer 15 m on, makes the call act as the second beacon of a pair.
        double& window = type == 12 ? basics.snWindowAM : type == 55 ? basics.snWindowBM : basics.snWindowCM;
        window = 10.0;
        beacon(type, 0, 0);
    }
};

// After 108 the first beacon opens window B at 25 m, chooses set A and uses up 108.
TEST_F(PsPairs, SecondBeaconPlacesStopTargetOfSetA) {
    afterCode(108, 10.0);
    beacon(55, 0, 0);
    EXPECT_EQ(basics.snWindowBM, 25.0);
    EXPECT_EQ(ps.psPairUsesB, 0);
    EXPECT_EQ(ps.psCode, 0);
    afterCode(95, 40.0);
    second(55);
    // The second beacon places the target at 1000 + 15 + 560 - 10 = 1565 and also uses up the 95
    // read in between.
    EXPECT_EQ(ps.psStopTargetAM, odo + 15.0 + 560 - 10);
    EXPECT_EQ(ps.psStopTargetBM, 0.0);
    EXPECT_EQ(ps.psCode, 0);
}

TEST_F(PsPairs, FirstBeaconAfterCode95ChoosesSetB) {
    afterCode(95, 10.0);
    beacon(55, 0, 0);
    EXPECT_EQ(ps.psPairUsesB, 1);
    second(55);
    // Set B gives 1015 + 765 - 10 = 1770.
    EXPECT_EQ(ps.psStopTargetBM, odo + 15.0 + 765 - 10);
    EXPECT_EQ(ps.psStopTargetAM, 0.0);
}

// When B already holds a stop target, the pair falls back to A at 1565; when A is taken too,
// neither set changes.
TEST_F(PsPairs, SetBTakenFallsBackToSetA) {
    ps.psPairUsesB = 1;
    ps.psStopTargetBM = 5000.0;
    second(55);
    EXPECT_EQ(ps.psStopTargetBM, 5000.0);
    EXPECT_EQ(ps.psStopTargetAM, odo + 15.0 + 560 - 10);

    ps.psStopTargetAM = 6000.0;
    second(55);
    EXPECT_EQ(ps.psStopTargetAM, 6000.0);
    EXPECT_EQ(ps.psStopTargetBM, 5000.0);
}

// Without an active pattern, or while cut out, the second beacon places no target.
TEST_F(PsPairs, NothingWithoutActivePatternOrWhileCutOut) {
    ps.psPatternActive = 0;
    second(55);
    EXPECT_EQ(ps.psStopTargetAM, 0.0);
    ps.psPatternActive = 1;
    ps.psCutOut = 1;
    second(55);
    EXPECT_EQ(ps.psStopTargetAM, 0.0);
}

// Type 12 placing on A keeps code 90; once set B is chosen it places B and clears the code.
TEST_F(PsPairs, TypeTwelveOnSetALeavesTheCode) {
    afterCode(90, 10.0);
    second(12);
    EXPECT_EQ(ps.psStopTargetAM, odo + 15.0 + 560 - 10);
    EXPECT_EQ(ps.psCode, 90);

    ps.psPairUsesB = 1;
    second(12);
    EXPECT_NE(ps.psStopTargetBM, 0.0);
    EXPECT_EQ(ps.psCode, 0);
}

// While window C is open, a first type-55 beacon leaves the earlier choice of B and code 108
// untouched.
TEST_F(PsPairs, FirstBeaconWhileAnotherWindowIsOpenKeepsTheChoice) {
    ps.psPairUsesB = 1;
    basics.snWindowCM = 10.0;
    afterCode(108, 5.0);
    beacon(55, 0, 0);
    EXPECT_EQ(ps.psPairUsesB, 1);
    EXPECT_EQ(ps.psCode, 108);
}

}  // namespace
}  // namespace corvane
