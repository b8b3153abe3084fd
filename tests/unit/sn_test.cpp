// Sn: the alarm and confirmation cycle, the speed checks, the time gates and the held reset.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cab/cab_state.h"
#include "core/basics.h"
#include "core/cab_elements.h"
#include "core/status_flags.h"
#include "p/p_state.h"
#include "plugin/beacons.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn.h"
#include "sn/sn_state.h"

namespace corvane {
namespace {

constexpr int32_t checkNotch = 3;
constexpr int32_t emergencyNotch = 9;

// Sn alone: Ps and P switched off so that only Sn decides; 8 service notches.
class Sn : public ::testing::Test {
protected:
    void SetUp() override {
        resetModuleState();
        settings.SnEnabled = 1;
        settings.PsEnabled = 0;
        settings.PEnabled = 0;
        loadSettingsIntoState();
        setVehicleSpec({8, 0, checkNotch, 0, 0});
        initializeRun();
    }

    HandleCommand frame(int32_t timeMs, float speedKmh) {
        VehicleStateRecord state{};
        state.time = timeMs;
        state.speed = speedKmh;
        return runFrame(state, panel, sound);
    }

    static void beacon(int32_t type, int32_t signal, int32_t optional) {
        setBeaconData({type, signal, 0.0f, optional});
    }

    // A running train with Sn in its normal state.
    void runningNormally(int32_t timeMs, float speedKmh) {
        frame(timeMs, speedKmh);
        keyDown(1);
        keyUp(1);
        ASSERT_EQ(sn.snState, 0);
    }

    int32_t panel[hostArraySize]{};
    int32_t sound[hostArraySize]{};
};

TEST_F(Sn, UnconfirmedAlarmBecomesEmergencyAfterFiveSeconds) {
    runningNormally(1000, 20.0f);
    beacon(0, 0, 0);
    EXPECT_EQ(sn.snState, 2);
    EXPECT_EQ(sn.snAlarmDeadlineMs, 6000);

    frame(1020, 20.0f);
    EXPECT_EQ(sn.snAlarmLamp, 1);
    EXPECT_EQ(sn.snNormalLamp, 0);
    EXPECT_EQ(sn.snAlarmSound, 0);
    EXPECT_EQ(sn.snResetWaitSound, -10000);

    frame(6000, 20.0f);  // the deadline itself is not yet past
    EXPECT_EQ(sn.snState, 2);
    EXPECT_NE(frame(6001, 20.0f).brake, emergencyNotch);
    EXPECT_EQ(sn.snState, 1);
    EXPECT_EQ(sn.snAlarmSound, 0);
    EXPECT_EQ(sn.snAlarmLamp, 0);  // first 375 ms of the blink cycle
    EXPECT_EQ(frame(6020, 20.0f).brake, emergencyNotch);
}

TEST_F(Sn, AlarmBeaconByState) {
    struct Case {
        int32_t from;
        int32_t to;
        int32_t deadlineMs;
    };
    for (const Case c : {Case{0, 2, 6000}, Case{2, 2, 6000}, Case{3, 2, 6000}, Case{1, 1, 1234}}) {
        SCOPED_TRACE(c.from);
        SetUp();
        frame(1000, 20.0f);
        sn.snState = c.from;
        sn.snAlarmDeadlineMs = 1234;
        beacon(0, 0, 0);
        EXPECT_EQ(sn.snState, c.to);
        EXPECT_EQ(sn.snAlarmDeadlineMs, c.deadlineMs);
    }
}

TEST_F(Sn, AlarmBeaconIgnoredWithSignalStandstillOrSnNotExactlyOne) {
    runningNormally(1000, 20.0f);
    beacon(0, 1, 0);
    EXPECT_EQ(sn.snState, 0);
    frame(1020, 0.0f);
    beacon(0, 0, 0);
    EXPECT_EQ(sn.snState, 0);
    frame(1040, 20.0f);
    basics.snEnabled = 2;
    beacon(0, 0, 0);
    EXPECT_EQ(sn.snState, 0);
}

TEST_F(Sn, ConfirmationOnKeyReleaseByBrakeNotch) {
    struct Case {
        int32_t brakeNotch;
        int32_t state;
        bool confirmSound;
    };
    for (const Case c : {Case{checkNotch - 1, 2, false}, Case{checkNotch, 3, true}, Case{emergencyNotch, 3, true}}) {
        SCOPED_TRACE(c.brakeNotch);
        SetUp();
        runningNormally(1000, 20.0f);
        beacon(0, 0, 0);
        setBrake(c.brakeNotch);
        keyDown(0);
        EXPECT_EQ(sn.confirmKeyUp, 0);
        EXPECT_EQ(sn.snState, 2);  // pressing alone does not confirm
        keyUp(0);
        EXPECT_EQ(sn.snState, c.state);
        EXPECT_EQ(sn.snConfirmSound == 1, c.confirmSound);
        EXPECT_EQ(sn.confirmKeyUp, 1);
    }
}

TEST_F(Sn, ConfirmedAlarmWaitsForResetKey) {
    runningNormally(1000, 20.0f);
    beacon(0, 0, 0);
    setBrake(checkNotch);
    keyDown(0);
    frame(1020, 20.0f);
    keyUp(0);
    frame(7000, 20.0f);  // past the old deadline: confirmed alarms do not brake
    EXPECT_EQ(sn.snState, 3);
    EXPECT_EQ(sn.snResetWaitSound, 0);
    EXPECT_EQ(sn.snAlarmSound, -10000);
    EXPECT_EQ(sn.snNormalLamp, 1);
    keyDown(1);
    frame(7020, 20.0f);
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(sn.snResetWaitSound, -10000);
}

TEST_F(Sn, NormalLampFollowsConfirmationKey) {
    runningNormally(1000, 20.0f);
    keyDown(0);
    frame(1020, 20.0f);
    EXPECT_EQ(sn.snNormalLamp, 0);
    keyUp(0);
    frame(1040, 20.0f);
    EXPECT_EQ(sn.snNormalLamp, 1);
}

TEST_F(Sn, ImmediateStopUnlessStatusFlagHoldsReset) {
    runningNormally(1000, 20.0f);
    statusFlags.atcFlag53 = 1;
    beacon(1, 0, 0);
    EXPECT_EQ(sn.snState, 0);
    statusFlags.atcFlag53 = 0;
    beacon(1, 1, 0);
    EXPECT_EQ(sn.snState, 0);
    beacon(1, 0, 0);
    EXPECT_EQ(sn.snState, 1);
}

TEST_F(Sn, SpeedCheckBeacon) {
    struct Case {
        int32_t optional;
        float speedKmh;
        int32_t signal;
        int32_t state;
    };
    const Case cases[] = {
        {60, 61.0f, 0, 1},     {60, 61.0f, 7, 1},      // the signal is not looked at
        {60, 60.0f, 0, 0},     {20000, 300.0f, 0, 0},  // a multiple of 100 from 10000 is a speed
        {0, 61.0f, 0, 0},                              // P release: nothing for Sn
        {10050, 200.0f, 0, 0},                         // P limit
        {-1, 0.5f, 0, 1},                              // negative: every moving train
        {60, 0.0f, 0, 0},                              // standing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.optional << " at " << c.speedKmh);
        SetUp();
        runningNormally(1000, c.speedKmh);
        beacon(9, c.signal, c.optional);
        EXPECT_EQ(sn.snState, c.state);
    }
}

TEST_F(Sn, SpeedLimitComparedInSinglePrecision) {
    // 16777219 becomes 16777220 as a float, which the speed only equals; exactly, it exceeds.
    runningNormally(1000, 16777220.0f);
    beacon(12, 0, 16777219);
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(sn.snGateDeadlineAMs, 1550);
}

// Type-12 pair 10 m apart run in the given time, gate 550 ms, no speed limit.
TEST_F(Sn, SpeedCheckPairTimesTheRun) {
    struct Case {
        int32_t runMs;
        int32_t state;
    };
    for (const Case c : {Case{400, 1}, Case{549, 1}, Case{550, 0}, Case{600, 0}}) {
        SCOPED_TRACE(c.runMs);
        SetUp();
        const float speed = 10.0f * 3600.0f / static_cast<float>(c.runMs);
        runningNormally(1000, speed);
        beacon(12, 0, 0);
        EXPECT_EQ(sn.snGateDeadlineAMs, 1550);
        frame(1000 + c.runMs, speed);
        ASSERT_NEAR(basics.snWindowAM, 20.0, 1e-3);
        beacon(12, 0, 0);
        EXPECT_EQ(sn.snState, c.state);
    }
}

TEST_F(Sn, SpeedCheckPairWithLimit) {
    struct Case {
        bool second;
        float speedKmh;
        int32_t psPatternActive;
        int32_t state;
    };
    const Case cases[] = {
        {false, 46.0f, 0, 1}, {true, 46.0f, 0, 1},  {false, 45.0f, 0, 0},
        {true, 45.0f, 0, 0},  {false, 46.0f, 1, 0}, {true, 46.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second << " " << c.speedKmh << " " << c.psPatternActive);
        SetUp();
        basics.psEnabled = 1;
        runningNormally(1000, 40.0f);
        if (c.second) {
            beacon(12, 0, 45);
            frame(2000, 40.0f);  // 11 m on, slowly: the gate has closed
        }
        frame(2020, c.speedKmh);
        ps.psPatternActive = c.psPatternActive;
        beacon(12, 0, 45);
        EXPECT_EQ(sn.snState, c.state);
    }
}

TEST_F(Sn, SpeedCheckPairOverLimitDoesNotArmGate) {
    runningNormally(1000, 46.0f);
    beacon(12, 0, 45);
    EXPECT_EQ(sn.snState, 1);
    EXPECT_EQ(sn.snGateDeadlineAMs, 0);
}

TEST_F(Sn, SpeedCheckPairGateArmedEvenInPZoneButNotUnderPsPattern) {
    basics.pEnabled = 1;
    runningNormally(1000, 50.0f);
    p.pZone = 1;
    beacon(12, 0, 0);
    EXPECT_EQ(sn.snGateDeadlineAMs, 1550);
    basics.snWindowAM = 0.0;
    basics.psEnabled = 1;
    ps.psPatternActive = 1;
    frame(2000, 50.0f);
    ps.psPatternActive = 1;
    beacon(12, 0, 0);
    EXPECT_EQ(sn.snGateDeadlineAMs, 1550);
}

TEST_F(Sn, SecondSpeedCheckWithinFiveMetresStartsAgain) {
    runningNormally(1000, 90.0f);  // 25 m/s
    beacon(12, 0, 0);              // gate until 1550
    frame(1120, 90.0f);            // 3 m: the window is still above 25
    beacon(12, 0, 0);              // a new first beacon: gate until 1670
    EXPECT_EQ(sn.snGateDeadlineAMs, 1670);
    EXPECT_NEAR(basics.snWindowAM, 30.0, 1e-9);
    EXPECT_EQ(sn.snState, 0);
    frame(1600, 90.0f);  // 12 m on, after the first gate but inside the second
    beacon(12, 0, 0);
    EXPECT_EQ(sn.snState, 1);
}

TEST_F(Sn, TimeGatePairCountsAfterAnyDistance) {
    for (int32_t type : {55, 50}) {
        SCOPED_TRACE(type);
        SetUp();
        runningNormally(1000, 36.0f);
        beacon(type, 0, 0);
        EXPECT_EQ(sn.snGateDeadlineBMs, 1550);
        frame(1010, 36.0f);  // 0.1 m
        beacon(type, 0, 0);
        EXPECT_EQ(sn.snState, 1);
    }
}

TEST_F(Sn, TimeGatePairSlowEnoughOrGoverned) {
    runningNormally(1000, 36.0f);
    beacon(55, 0, 0);
    frame(1600, 36.0f);  // 6 m in 600 ms
    beacon(55, 0, 0);
    EXPECT_EQ(sn.snState, 0);

    // Under an active Ps pattern the first beacon arms nothing.
    frame(20000, 36.0f);
    frame(20020, 36.0f);
    ASSERT_EQ(basics.snWindowBM, 0.0);
    basics.psEnabled = 1;
    ps.psPatternActive = 1;
    beacon(55, 0, 0);
    EXPECT_EQ(sn.snGateDeadlineBMs, 1550);
}

TEST_F(Sn, TimeGatePairsShareOneGate) {
    runningNormally(1000, 36.0f);
    beacon(50, 0, 0);  // opens the type-50 window and the shared gate
    frame(1100, 36.0f);
    beacon(55, 0, 0);  // another window is open: no window, but the gate is re-armed
    EXPECT_EQ(basics.snWindowBM, 0.0);
    EXPECT_EQ(sn.snGateDeadlineBMs, 1650);
    frame(1600, 36.0f);
    beacon(50, 0, 0);  // second type 50, inside the re-armed gate
    EXPECT_EQ(sn.snState, 1);
}

TEST_F(Sn, GateBetweenStartAndEndBeacons) {
    struct Case {
        bool started;
        int32_t endAtMs;
        int32_t optional;
        float speedKmh;
        int32_t signal;
        int32_t state;
    };
    const Case cases[] = {
        {true, 1400, 500, 40.0f, 0, 1},   // run in 400 ms, 500 required
        {true, 1500, 500, 40.0f, 0, 0},   // exactly the required time
        {true, 1400, 500, 40.0f, 3, 0},   // signal not 0
        {true, 1400, 500, 0.0f, 0, 0},    // standing
        {false, 1400, 500, 40.0f, 0, 0},  // no start: 500 against the clock
        {false, 1400, 1401, 40.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endAtMs << " " << c.optional << " " << c.speedKmh << " " << c.signal);
        SetUp();
        runningNormally(1000, 40.0f);
        if (c.started) beacon(60, 0, 0);
        EXPECT_EQ(sn.snGateStartMs, c.started ? 1000 : 0);
        frame(c.endAtMs, c.speedKmh);
        beacon(61, c.signal, c.optional);
        EXPECT_EQ(sn.snState, c.state);
        EXPECT_EQ(sn.snGateStartMs, 0);
    }
}

TEST_F(Sn, GateStartNeedsMovingTrainAndSnEnabled) {
    runningNormally(1000, 0.0f);
    beacon(60, 0, 0);
    EXPECT_EQ(sn.snGateStartMs, 0);
    frame(1020, 10.0f);
    basics.snEnabled = 2;
    beacon(60, 0, 0);
    EXPECT_EQ(sn.snGateStartMs, 0);
}

TEST_F(Sn, StandstillResetKey) {
    struct Case {
        float speedKmh;
        int32_t brakeNotch;
        int32_t powerNotch;
        int32_t from;
        int32_t to;
    };
    const Case cases[] = {
        {0.1f, emergencyNotch, 0, 1, 1}, {0.0f, emergencyNotch - 1, 0, 1, 1}, {0.0f, emergencyNotch, 1, 1, 1},
        {0.0f, emergencyNotch, 0, 1, 3}, {0.0f, emergencyNotch, 0, 2, 3},     {0.0f, emergencyNotch, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speedKmh << " " << c.brakeNotch << " " << c.powerNotch << " " << c.from);
        SetUp();
        frame(1000, c.speedKmh);
        setBrake(c.brakeNotch);
        setPower(c.powerNotch);
        sn.snState = c.from;
        keyDown(3);
        EXPECT_EQ(sn.snState, c.to);
    }
}

TEST_F(Sn, EmergencyAlarmLampBlinks) {
    struct Case {
        int32_t timeMs;
        int32_t lamp;
    };
    const Case cases[] = {
        {1000, 0}, {1124, 0}, {1125, 1}, {1499, 1},
        {1500, 0}, {-1, 1},   {-375, 1}, {-376, 0},  // a clock below 0 keeps the same cadence
    };
    for (const Case c : cases) {
        SCOPED_TRACE(c.timeMs);
        sn.snState = 1;
        frame(c.timeMs, 30.0f);
        EXPECT_EQ(sn.snAlarmLamp, c.lamp);
        EXPECT_EQ(sn.snNormalLamp, 0);
        EXPECT_EQ(sn.snAlarmSound, 0);
    }
}

// The tones of state 3, seen frame by frame with one-shots consumed after each frame as the
// output phase does.
std::vector<std::pair<int32_t, char>> tonesOver(int32_t fromMs, int32_t toMs, int32_t stepMs) {
    std::vector<std::pair<int32_t, char>> tones;
    for (int32_t t = fromMs; t <= toMs; t += stepMs) {
        advanceTimeAndDistance(t, 0.0f);
        sn.snToneASound = sn.snToneBSound = 2;
        snFrame(0);
        if (sn.snToneASound == 1) tones.emplace_back(t, 'A');
        if (sn.snToneBSound == 1) tones.emplace_back(t, 'B');
    }
    return tones;
}

TEST_F(Sn, AwaitingResetTonesAlternateEveryHalfCycle) {
    ASSERT_EQ(sn.snState, 3);  // every run starts awaiting reset
    const std::vector<std::pair<int32_t, char>> expected = {{0, 'A'},   {260, 'B'},  {500, 'A'},
                                                            {760, 'B'}, {1000, 'A'}, {1260, 'B'}};
    EXPECT_EQ(tonesOver(0, 1400, 20), expected);
    EXPECT_EQ(sn.snResetWaitSound, 0);
}

TEST_F(Sn, TonesKeepTheirCadenceBelowZero) {
    const std::vector<std::pair<int32_t, char>> expected = {{-1000, 'A'}, {-740, 'B'}, {-500, 'A'}, {-240, 'B'}};
    EXPECT_EQ(tonesOver(-1000, -20, 20), expected);
}

TEST_F(Sn, TonePhaseSurvivesLeavingAwaitingReset) {
    tonesOver(0, 100, 20);  // tone A sounded last
    keyDown(1);
    tonesOver(120, 1000, 20);
    sn.snState = 3;
    // Back in the first half: tone A was the last, so nothing until the second half.
    const std::vector<std::pair<int32_t, char>> expected = {{2260, 'B'}};
    EXPECT_EQ(tonesOver(2000, 2400, 20), expected);
}

TEST_F(Sn, PZoneHoldsSnReset) {
    basics.pEnabled = 1;
    frame(1000, 30.0f);
    p.pZone = 1;
    beacon(0, 0, 0);
    beacon(1, 0, 0);
    EXPECT_EQ(sn.snState, 3);  // untouched by the beacons
    panel[PanelElement::snNormalLamp] = panel[PanelElement::snAlarmLamp] = 7;
    frame(1020, 30.0f);
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(sn.snNormalLamp, 0);
    EXPECT_EQ(sn.snAlarmLamp, 0);
    EXPECT_EQ(sn.snAlarmSound, -10000);
    EXPECT_EQ(sn.snResetWaitSound, -10000);
    sn.snState = 1;  // whatever happens between frames, the zone holds it at 0
    frame(1040, 30.0f);
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(sn.snAlarmDeadlineMs, 0);
}

TEST_F(Sn, ZoneIsForgottenWithoutP) {
    frame(1000, 30.0f);
    p.pZone = 1;
    frame(1020, 30.0f);  // pEnabled 0: the zone is cleared before Sn looks at it
    EXPECT_EQ(p.pZone, 0);
    EXPECT_EQ(sn.snState, 3);
}

TEST_F(Sn, ResetCausesAndTheUndefinedEnablingValue) {
    struct Case {
        int32_t snEnabled;
        uint8_t atcFlag53;
        int32_t state;
        int32_t alarmLamp;
    };
    // A zero snEnabled and the status flag reset; a value of 2 leaves everything as it was.
    for (const Case c : {Case{0, 0, 0, 0}, Case{1, 1, 0, 0}, Case{2, 0, 2, 5}}) {
        SCOPED_TRACE(c.snEnabled);
        SetUp();
        frame(1000, 30.0f);
        sn.snState = 2;
        sn.snAlarmDeadlineMs = 1500;
        sn.snAlarmLamp = 5;
        basics.snEnabled = c.snEnabled;
        statusFlags.atcFlag53 = c.atcFlag53;
        frame(2000, 30.0f);
        EXPECT_EQ(sn.snState, c.state);
        EXPECT_EQ(sn.snAlarmLamp, c.alarmLamp);
    }
}

TEST_F(Sn, ResetKeepsToneStartedInTheSameFrame) {
    statusFlags.atcFlag53 = 1;
    advanceTimeAndDistance(0, 0.0f);
    snFrame(0);
    EXPECT_EQ(sn.snToneASound, 1);
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(sn.snResetWaitSound, -10000);
}

}  // namespace
}  // namespace corvane
