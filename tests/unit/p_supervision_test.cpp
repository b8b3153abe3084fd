// P supervision: indications, braking in both modes, release, override, chime and alarm edge.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "p/p.h"
#include "p/p_state.h"
#include "p_fixture.h"
#include "ps/ps.h"
#include "ps/ps_state.h"

namespace corvane {
namespace {

// Supervision tests on the P fixture, with a helper that sets the handles the reset key asks for.
class PSupervision : public PTest {
protected:
    // The brake handle at the emergency notch (8 service notches), no power.
    static void handlesForReset() {
        // keyDown(3) below refuses a reset with the brake one notch short of emergency.
        controls.brakeNotch = controls.emergencyNotch;
        controls.powerNotch = 0;
    }
};

TEST_F(PSupervision, EmergencyModeOverspeedUntilReset) {
    slotA(7) = {500.0, 60, 0.0, 0.0};  // a passed 60 km/h limit governs
    frameAt(100, 61.0f, 1000.0);
    // The passed 60 limit gives a pattern of 60 and an approach of 55; 61 km/h is not above 60 +
    // 1, so no brake, and nothing changes this frame, so no bell.
    PSounds s = frameAt(200, 61.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(s.bell, 2);

    // 61.01 exceeds 60 + 1: emergency brake, and the bell rings on this frame.
    s = frameAt(300, 61.01f, 1000.0);
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_EQ(s.bell, 1);
    EXPECT_EQ(s.emergency, -10000);  // the alarm starts with the next frame
    // pEmergencySoundEdge runs at the start of pPhases, before pSupervise, so the alarm sees a new
    // brake one frame late.
    s = frameAt(400, 50.0f, 1000.0);
    EXPECT_EQ(s.emergency, 1);
    EXPECT_EQ(s.bell, 1);  // approach lamp off
    s = frameAt(500, 20.0f, 1000.0);
    // 2 is the value every frame leaves behind: no new start of the alarm or the bell.
    EXPECT_EQ(s.emergency, 2);
    EXPECT_EQ(s.bell, 2);
    // The emergency brake stays on at standstill until reset.
    frameAt(600, 0.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 2);

    handlesForReset();
    controls.brakeNotch = controls.emergencyNotch - 1;
    keyDown(3);
    EXPECT_EQ(p.pBrake, 2);
    handlesForReset();
    // 0.1 km/h still counts as moving: refused.
    basics.speedKmh = 0.1f;
    keyDown(3);
    EXPECT_EQ(p.pBrake, 2);
    basics.speedKmh = 0.0f;
    // At standstill with the handles set the reset releases: the alarm stops, no bell rings and
    // the release value returns to 120.
    keyDown(3);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pEmergencySound, -10000);
    EXPECT_EQ(p.pBellSound, 2);  // no bell
    EXPECT_EQ(p.pReleaseKmh, 120);
}

TEST_F(PSupervision, EmergencyModeStopPattern) {
    p.pStopTargetM = 1110.0;  // brake curve sqrt(100 * 17.28) = 41.57
    // The threshold is 41.57 + 1 = 42.57: 42.5 stays under it, 42.6 brakes.
    frameAt(100, 42.5f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
    frameAt(200, 42.6f, 1000.0);
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_NEAR(p.pPatternKmh, std::sqrt(100 * 17.28), 1e-9);  // the stop curve joins afterwards
}

TEST_F(PSupervision, ServiceModeLimitBrakeReleasesByItself) {
    // Service mode: a passed 45 limit brakes above 46 and sets the release to 45 - 5.
    start(2);
    slotA(8) = {500.0, 45, 0.0, 0.0};
    frameAt(100, 46.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
    PSounds s = frameAt(200, 46.5f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    EXPECT_EQ(p.pReleaseKmh, 40);
    EXPECT_EQ(s.bell, 1);
    EXPECT_EQ(s.emergency, -10000);  // no alarm in service mode
    frameAt(300, 46.5f, 1000.0);
    // At exactly 40 the brake holds; the release needs a speed below pReleaseKmh.
    s = frameAt(400, 40.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    EXPECT_EQ(s.emergency, -10000);
    s = frameAt(500, 39.9f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pReleaseKmh, 120);
    EXPECT_EQ(s.bell, 1);
}

TEST_F(PSupervision, ReleaseComparesInSinglePrecision) {
    resetModuleState();
    settings.PEnabled = 2;
    settings.PsMaxspeed = 16777222;  // the release cap, the maximum less 5, is 2^24 + 1
    loadSettingsIntoState();
    initializeRun();
    p.pBrake = 1;
    p.pReleaseKmh = 16777217;
    // 2^24 + 1 becomes 2^24 in single precision, which is not above a speed of 2^24.
    frameAt(100, 16777216.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    EXPECT_EQ(p.pReleaseKmh, 16777217);
    // 2^24 - 1 is exact in single precision and below 2^24, so the brake lets go.
    frameAt(200, 16777215.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
}

TEST_F(PSupervision, ServiceModeStopPatternWaitsForTheResetKey) {
    start(2);
    p.pStopTargetM = 1110.0;
    frameAt(100, 43.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    // A stop-pattern brake gets a release value of 0, which no speed here goes below, so only the
    // reset key ends it.
    EXPECT_EQ(p.pReleaseKmh, 0);
    for (int32_t t = 200; t <= 600; t += 100) frameAt(t, 10.0f, 1000.0);
    frameAt(700, 0.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    handlesForReset();
    keyDown(3);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pReleaseKmh, 120);
}

TEST_F(PSupervision, ServiceModeStopPatternBeforeTheOverrunEndIsEmergency) {
    start(2);
    p.pStopTargetM = 1110.0;
    frameAt(100, 43.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    p.pOverrunEndM = 1200.0;  // a service brake steps up
    changed();
    PSounds s = frameAt(200, 43.0f, 1000.0);
    // While the overrun end still lies ahead, a stop-pattern brake in service mode steps up to
    // emergency.
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_EQ(s.bell, 1);

    start(2);
    p.pStopTargetM = 1110.0;
    p.pOverrunEndM = 1000.0;  // passed
    frameAt(100, 43.0f, 1000.0);
    // An overrun end equal to the odometer already counts as passed.
    EXPECT_EQ(p.pBrake, 1);
}

TEST_F(PSupervision, NoOverrunZoneAtZeroBehindANegativeOdometer) {
    start(2);
    p.pStopTargetM = -90.0;
    frameAt(100, 43.0f, -200.0);
    // pOverrunEndM is 0, which means no zone even with the odometer at -200; 43 km/h against
    // sqrt(100 * 17.28) = 41.57 gives a service brake.
    EXPECT_EQ(p.pBrake, 1);
}

TEST_F(PSupervision, RolledBackPastTheStartWithoutTargets) {
    for (int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        start(mode);
        frame(1000, 0.0f);
        int32_t bells = 0, chimes = 0;
        int32_t t = 1000;
        for (; t < 30000; t += 100) {  // back 40 m, then standing
            // 19 s at -7.2 km/h, i.e. -2 m/s, is about -38 m; then 10 s standing.
            PSounds s = frame(t + 100, t < 30000 - 10000 ? -7.2f : 0.0f);
            bells += s.bell == 1;
            chimes += (s.chimeA == 1) + (s.chimeB == 1);
        }
        EXPECT_LT(basics.odometer, -35.0);
        EXPECT_EQ(p.pApproachOn, 0);
        EXPECT_EQ(bells, 0);
        EXPECT_EQ(chimes, 0);
        // With no target ahead or behind the stop curve stays at 125.
        EXPECT_EQ(p.pStopBrakeKmh, 125.0);
        frame(t + 100, -30.0f);
        EXPECT_EQ(p.pBrake, 0);
    }
}

TEST_F(PSupervision, LineMaximumWithoutTargets) {
    // Without targets the empty slots give an approach of 115 and a pattern of 120: the lamp
    // lights at 115 itself, the emergency brake only above 121.
    PSounds s = frame(100, 114.9f);
    EXPECT_EQ(p.pApproachOn, 0);
    s = frame(200, 115.0f);
    EXPECT_EQ(p.pApproachOn, 1);
    EXPECT_EQ(s.bell, 1);
    frame(300, 121.0f);
    EXPECT_EQ(p.pBrake, 0);
    frame(400, 121.5f);
    EXPECT_EQ(p.pBrake, 2);

    start(2);
    // Above 121 but under 126 in service mode: a limit brake released below 120 - 5.
    frame(100, 121.5f);
    EXPECT_EQ(p.pBrake, 1);
    EXPECT_EQ(p.pReleaseKmh, 115);
    start(2);
    frame(100, 126.5f);  // also above the stop pattern of no target
    EXPECT_EQ(p.pBrake, 1);
    // Above the stop curve's 125 + 1 the release becomes 0, as for a stop pattern.
    EXPECT_EQ(p.pReleaseKmh, 0);
}

TEST_F(PSupervision, GoverningPatterns) {
    start(2);
    slot6a() = {1300.0, 45, 0.0, 0.0};   // brake 84.9, approach 79.7
    slotB(9) = {900.0, 90, 0.0, 0.0};    // passed: brake 90, approach 85
    slotA(10) = {2000.0, 30, 0.0, 0.0};  // brake 134.8, approach 130.2
    p.pStopTargetM = 1410.0;             // brake 83.1, approach 77.8
    frameAt(100, 10.0f, 1000.0);
    // The floor is the lowest slot limit less 5, 30 - 5 = 25, from slot 10a far ahead rather than
    // from the governing slot.
    EXPECT_EQ(p.pSlotFloorKmh, 25);
    // The lowest approach is the stop target's, 410 - 60 = 350 m.
    EXPECT_NEAR(p.pApproachKmh, std::sqrt(350 * 17.28), 1e-9);
    EXPECT_NEAR(p.pPatternKmh, std::sqrt(400 * 17.28), 1e-9);  // the stop curve joins last
    p.pStopTargetM = 0.0;
    changed();
    frameAt(200, 10.0f, 1000.0);
    // With the target gone, pair 6a at 300 m governs, its approach starting 50 m earlier.
    EXPECT_NEAR(p.pPatternKmh, std::sqrt(300 * 17.28 + 45 * 45), 1e-9);
    EXPECT_NEAR(p.pApproachKmh, std::sqrt(250 * 17.28 + 45 * 45), 1e-9);
}

TEST_F(PSupervision, ReleaseCapFollowsTheLowestLimit) {
    start(2);
    slotA(7) = {500.0, 45, 0.0, 0.0};
    slotA(9) = {5000.0, 30, 0.0, 0.0};
    frameAt(100, 47.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    // Braking for the passed 45 limit, the release still follows the far 30 limit, 30 - 5, so 27
    // km/h keeps the brake.
    EXPECT_EQ(p.pReleaseKmh, 25);
    frameAt(200, 27.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    frameAt(300, 24.9f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
}

TEST_F(PSupervision, ActiveIndication) {
    struct Case {
        int32_t west;
        uint8_t westOn;
        int32_t zone;
        bool slot;
        int32_t active;
    };
    // In these cases zone 1 lights P with West 0, zone 2 only with West 1 or with West 2 and
    // pWestOn, and a filled slot lights it without a zone.
    const Case cases[] = {
        {0, 0, 1, false, 1}, {0, 0, 2, false, 0}, {1, 0, 2, false, 1}, {2, 1, 2, false, 1},
        {2, 0, 2, false, 0}, {0, 0, 0, true, 1},  {1, 1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "West " << c.west << " zone " << c.zone << " slot " << c.slot);
        start(1, c.west);
        p.pWestOn = c.westOn;
        p.pZone = c.zone;
        if (c.slot) slotA(10) = {5000.0, 80, 0.0, 0.0};
        PSounds s = frameAt(100, 0.0f, 1000.0);
        EXPECT_EQ(p.pActive, c.active);
        // Each start is a fresh run, so a lit indication is a change and rings the bell.
        EXPECT_EQ(s.bell, c.active == 1 ? 1 : 2);
    }
    start(1);
    p.pZone = 1;
    frameAt(100, 0.0f, 1000.0);
    p.pZone = 0;
    changed();
    PSounds s = frameAt(200, 0.0f, 1000.0);
    EXPECT_EQ(p.pActive, 0);
    // Going dark rings the bell too.
    EXPECT_EQ(s.bell, 1);
}

TEST_F(PSupervision, OverrideInServiceModeEndsAfterSixtySeconds) {
    start(2);
    slotA(8) = {500.0, 45, 0.0, 0.0};
    frameAt(1000, 50.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
    keyDown(4);
    EXPECT_EQ(p.pOverrideOn, 1);
    EXPECT_EQ(p.pOverrideSound, 0);
    EXPECT_EQ(p.pBrake, 1);  // until the next frame
    frameAt(1100, 50.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
    // The deadline is taken at the first frame after the key: 1100 + 60000.
    EXPECT_EQ(p.pOverrideDeadlineMs, 61100);
    EXPECT_EQ(p.pReleaseKmh, 120);
    frameAt(61099, 80.0f, 1000.0);  // no brake while the override is on
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pOverrideOn, 1);
    // The frame whose time reaches the deadline ends the override with the bell; braking is seen
    // again on the following frame.
    PSounds s = frameAt(61100, 80.0f, 1000.0);
    EXPECT_EQ(p.pOverrideOn, 0);
    EXPECT_EQ(p.pOverrideDeadlineMs, 0);
    EXPECT_EQ(p.pOverrideSound, -10000);
    EXPECT_EQ(s.bell, 1);
    frameAt(61200, 80.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 1);
}

TEST_F(PSupervision, OverrideInEmergencyModeHasNoTimeLimit) {
    slotA(8) = {500.0, 45, 0.0, 0.0};
    frameAt(1000, 50.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 2);
    keyDown(4);
    frameAt(1100, 50.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 0);
    frameAt(200000, 50.0f, 1000.0);
    // 200 s later the emergency-mode override still holds; only a second press of key 4 ends it,
    // at once, with the bell.
    EXPECT_EQ(p.pOverrideOn, 1);
    EXPECT_EQ(p.pBrake, 0);
    keyDown(4);
    EXPECT_EQ(p.pOverrideOn, 0);
    EXPECT_EQ(p.pOverrideSound, -10000);
    EXPECT_EQ(p.pBellSound, 1);
    frameAt(200100, 50.0f, 1000.0);
    EXPECT_EQ(p.pBrake, 2);
}

TEST_F(PSupervision, OverrideDeadlineWrapsWithTheClock) {
    start(2);
    keyDown(4);
    frame(INT32_MAX - 100, 0.0f);
    // INT32_MAX - 100 + 60000 overflows to INT32_MIN + 59899.
    EXPECT_EQ(p.pOverrideDeadlineMs, INT32_MIN + 59899);
}

// The frame times at which chime strokes A and B were commanded.
struct Strokes {
    std::vector<int32_t> a, b;
};

// Frames every 100 ms from FROM to TO at the given speed; the times of the chime strokes.
Strokes chimeStrokes(int32_t from, int32_t to, float speed) {
    Strokes st;
    for (int32_t t = from; t <= to; t += 100) {
        // The odometer stays at 1000, so the passed limit governs every frame.
        PSounds s = PTest::frameAt(t, speed, 1000.0);
        if (s.chimeA == 1) st.a.push_back(t);
        if (s.chimeB == 1) st.b.push_back(t);
    }
    return st;
}

TEST_F(PSupervision, ChimeWhileBrakingEvery1500msRestartingWithA) {
    slotA(7) = {500.0, 60, 0.0, 0.0};
    Strokes before = chimeStrokes(800, 900, 57.0f);  // approach lamp on: stroke A at 900
    EXPECT_EQ(before.a, (std::vector<int32_t>{900}));
    Strokes st = chimeStrokes(1000, 10000, 70.0f);  // braking from 1000
    // The first A comes one frame after braking starts at 1000; after that B and A alternate every
    // 1500 ms counted from 1000, so B follows at 2500.
    EXPECT_EQ(st.a, (std::vector<int32_t>{1100, 4000, 7000, 10000}));
    EXPECT_EQ(st.b, (std::vector<int32_t>{2500, 5500, 8500}));
}

TEST_F(PSupervision, ChimeWhileOnlyApproachingEvery4000ms) {
    slotA(7) = {500.0, 60, 0.0, 0.0};
    Strokes st = chimeStrokes(1000, 13000, 57.0f);
    // The same rhythm at 4000 ms: A one frame after the lamp lights at 1000, then strokes at 5000,
    // 9000 and 13000.
    EXPECT_EQ(st.a, (std::vector<int32_t>{1100, 9000}));
    EXPECT_EQ(st.b, (std::vector<int32_t>{5000, 13000}));
}

TEST_F(PSupervision, ChimeIdleWithoutBrakeOrApproach) {
    slotA(7) = {500.0, 60, 0.0, 0.0};
    frameAt(1000, 57.0f, 1000.0);
    frameAt(1100, 57.0f, 1000.0);
    frameAt(1200, 30.0f, 1000.0);  // approach lamp off, no brake
    // With neither brake nor lamp on, no stroke is due and none comes.
    EXPECT_EQ(p.pChimeDueMs, 0);
    for (int32_t t = 1300; t <= 9000; t += 100) {
        PSounds s = frameAt(t, 30.0f, 1000.0);
        EXPECT_EQ(s.chimeA, 2);
        EXPECT_EQ(s.chimeB, 2);
    }
}

TEST_F(PSupervision, AlarmEdgeOncePerEmergencySilencedWhilePsBrakes) {
    p.pBrake = 2;
    pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);
    EXPECT_EQ(p.pEmergencySound, 1);
    p.pEmergencySound = 2;
    // The latch set by the first edge keeps a second call from starting the alarm again.
    pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);
    EXPECT_EQ(p.pEmergencySound, 2);

    ps.psBrake = 1;
    pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);
    // A Ps brake silences the alarm and clears the latch.
    EXPECT_EQ(p.pEmergencySound, -10000);
    EXPECT_EQ(p.pEmergencySoundLatch, 0);
    basics.psEnabled = 0;  // a Ps brake counts only with Ps switched on
    pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);
    // With the latch cleared, the alarm starts again once the Ps condition no longer holds.
    EXPECT_EQ(p.pEmergencySound, 1);

    p.pBrake = 1;
    pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);
    // A service brake stops the alarm.
    EXPECT_EQ(p.pEmergencySound, -10000);

    start(2);
    p.pBrake = 2;
    pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);
    // In service mode even pBrake 2 raises no alarm.
    EXPECT_EQ(p.pEmergencySound, -10000);
}

TEST_F(PSupervision, ImmediateStopBeaconBrakesInServiceModeToo) {
    start(2);
    at(1000.0, 60.0f);
    // The beacon is read between frames, with the train placed by at() beforehand.
    beacon(4, 0, 20.0f, 0);
    frameAt(100, 60.0f, 1000.0);
    // The immediate stop gives an emergency brake even in service mode.
    EXPECT_EQ(p.pBrake, 2);
    for (int32_t t = 200; t <= 1000; t += 100) frameAt(t, 5.0f, 1001.0);
    EXPECT_EQ(p.pBrake, 2);  // never released by the decision
}

TEST_F(PSupervision, ExtremeLineMaximumWraps) {
    resetModuleState();
    settings.PEnabled = 2;
    settings.Speedmeter = 1;
    settings.PsMaxspeed = INT32_MAX;
    loadSettingsIntoState();
    initializeRun();
    slotA(7) = {500.0, INT32_MIN, 0.0, 0.0};
    frameAt(100, 10.0f, 1000.0);
    // Without a target the stop curve is the line maximum plus 5, as 125 is 120 plus 5; INT32_MAX
    // + 5 wraps to INT32_MIN + 4.
    EXPECT_EQ(p.pStopBrakeKmh, static_cast<double>(INT32_MIN + 4));
    EXPECT_EQ(p.pSlotFloorKmh, INT32_MAX - 5);  // the limit less 5 wraps high
    EXPECT_EQ(p.pBrake, 1);
}

}  // namespace
}  // namespace corvane
