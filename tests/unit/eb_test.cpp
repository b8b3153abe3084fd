// The EB vigilance device: alarm after 60 s without activity above 10 km/h, trip 5 s later,
// release only by the emergency notch.
#include <gtest/gtest.h>

#include "core/basics.h"
#include "eb/eb.h"
#include "eb/eb_state.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "settings/settings_record.h"

namespace corvane {
namespace {

constexpr int32_t emergencyNotch = 9;

// EB alone, 8 service notches; the run's first frame at 1000 ms arms the deadline at 61000.
class Eb : public ::testing::Test {
protected:
    void SetUp() override {
        resetModuleState();
        settings.EBEnabled = 1;
        settings.SnEnabled = 0;
        settings.PsEnabled = 0;
        settings.PEnabled = 0;
        loadSettingsIntoState();
        setVehicleSpec({8, 0, 3, 0, 0});
        initializeRun();
        frame(1000, 11.0f);
    }

    HandleCommand frame(int32_t timeMs, float speedKmh) {
        VehicleStateRecord state{};
        state.time = timeMs;
        state.speed = speedKmh;
        return runFrame(state, panel, sound);
    }

    // Tripped at 66000 with no activity at 11 km/h.
    void trip() {
        frame(66000, 11.0f);
        ASSERT_EQ(eb.ebState, 1);
    }

    int32_t panel[hostArraySize]{};
    int32_t sound[hostArraySize]{};
};

TEST_F(Eb, AlarmAfterSixtySecondsTripFiveSecondsLater) {
    struct Step {
        int32_t timeMs;
        int32_t state;
        int32_t lamp;
        int32_t sound;
    };
    const Step steps[] = {
        {60999, 0, 0, -10000},
        {61000, 2, 1, 0},
        {65999, 2, 1, 0},
        {66000, 1, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.timeMs);
        EXPECT_NE(frame(s.timeMs, 11.0f).brake, emergencyNotch);
        EXPECT_EQ(eb.ebState, s.state);
        EXPECT_EQ(eb.ebLamp, s.lamp);
        EXPECT_EQ(eb.ebSound, s.sound);
    }
    EXPECT_EQ(frame(66020, 11.0f).brake, emergencyNotch);
}

TEST_F(Eb, AtTenKilometresPerHourNeverAlarms) {
    for (int32_t t = 2000; t <= 300000; t += 1000) {
        frame(t, 10.0f);
        ASSERT_EQ(eb.ebState, 0) << t;
        ASSERT_EQ(eb.ebLamp, 0) << t;
    }
    // Just above: the deadline re-armed by the last slow frame still counts.
    frame(360000, 10.000001f);
    EXPECT_EQ(eb.ebState, 2);
}

TEST_F(Eb, ActivityDuringAlarmSilencesIt) {
    using Activity = void (*)();
    const Activity activities[] = {
        [] { hornBlow(); }, [] { setPower(1); }, [] { setReverser(1); }, [] { keyDown(2); }, [] { setBrake(2); },
    };
    for (Activity activity : activities) {
        SetUp();
        frame(62000, 11.0f);
        ASSERT_EQ(eb.ebState, 2);
        activity();
        EXPECT_EQ(eb.ebDeadlineMs, 122000);
        frame(62020, 11.0f);
        EXPECT_EQ(eb.ebState, 0);
        EXPECT_EQ(eb.ebSound, -10000);
        EXPECT_EQ(eb.ebLamp, 0);
    }
}

TEST_F(Eb, SlowingDownCancelsAlarmButNotTrip) {
    frame(62000, 11.0f);
    frame(62020, 9.0f);
    EXPECT_EQ(eb.ebState, 0);
    EXPECT_EQ(eb.ebLamp, 0);
    EXPECT_EQ(eb.ebDeadlineMs, 122020);

    frame(127020, 11.0f);  // unattended again until the trip
    ASSERT_EQ(eb.ebState, 1);
    frame(128000, 0.0f);
    EXPECT_EQ(eb.ebState, 1);
    EXPECT_EQ(eb.ebLamp, 1);
    EXPECT_EQ(eb.ebSound, 0);
}

TEST_F(Eb, TrippedIgnoresActivityUntilEmergencyNotch) {
    trip();
    const int32_t deadline = eb.ebDeadlineMs;
    hornBlow();
    setPower(0);
    setReverser(1);
    keyDown(2);
    setBrake(emergencyNotch - 1);
    EXPECT_EQ(eb.ebState, 1);
    EXPECT_EQ(eb.ebDeadlineMs, deadline);
    EXPECT_EQ(frame(66020, 11.0f).brake, emergencyNotch);

    setBrake(emergencyNotch);
    EXPECT_EQ(eb.ebState, 0);
    EXPECT_EQ(eb.ebDeadlineMs, 126020);
    setBrake(4);
    HandleCommand c = frame(66040, 11.0f);
    EXPECT_EQ(c.brake, 4);
    EXPECT_EQ(eb.ebState, 0);
    EXPECT_EQ(eb.ebLamp, 0);
}

TEST_F(Eb, DisabledDeviceIsInert) {
    basics.ebEnabled = 0;
    eb.ebState = 1;
    eb.ebLamp = 7;
    eb.ebSound = 7;
    // The demand already standing brakes this frame (the brake rule does not look at the
    // switch); the device then drops it.
    EXPECT_EQ(frame(2000, 11.0f).brake, emergencyNotch);
    EXPECT_EQ(eb.ebState, 0);
    EXPECT_NE(frame(500000, 11.0f).brake, emergencyNotch);
    EXPECT_EQ(eb.ebState, 0);
    EXPECT_EQ(eb.ebLamp, 7);  // not computed: the panel keeps what the host holds
    EXPECT_EQ(eb.ebSound, 7);
}

// Initialize arms the deadline from the last frame's clock; the run's first frame arms it again
// from its own time, so a run that starts in motion long after that clock is not tripped.
TEST_F(Eb, FirstFrameOfRunRearmsFromItsOwnTime) {
    struct Case {
        int32_t lastFrameMs;  // -1: no frame before Initialize
        int32_t firstFrameMs;
    };
    for (const Case c : {Case{-1, 65000}, Case{-1, 3600000}, Case{5000, 9000000}}) {
        SCOPED_TRACE(c.firstFrameMs);
        resetModuleState();
        settings.EBEnabled = 1;
        loadSettingsIntoState();
        setVehicleSpec({8, 0, 3, 0, 0});
        if (c.lastFrameMs >= 0) frame(c.lastFrameMs, 50.0f);
        initializeRun();
        EXPECT_NE(frame(c.firstFrameMs, 50.0f).brake, emergencyNotch);
        EXPECT_EQ(eb.ebState, 0);
        EXPECT_EQ(eb.ebDeadlineMs, c.firstFrameMs + 60000);
        frame(c.firstFrameMs + 60000, 50.0f);  // the usual supervision from there on
        EXPECT_EQ(eb.ebState, 2);
    }
}

TEST_F(Eb, OnlyTheFirstFrameAfterInitializeRearms) {
    frame(61000, 11.0f);
    EXPECT_EQ(eb.ebState, 2);
    initializeRun();
    EXPECT_EQ(eb.ebState, 0);
    frame(61020, 11.0f);
    EXPECT_EQ(eb.ebDeadlineMs, 121020);
    frame(121020, 11.0f);
    EXPECT_EQ(eb.ebState, 2);
}

TEST_F(Eb, DeadlineSumsWrap) {
    frame(INT32_MAX - 30000, 5.0f);  // re-armed across the end of the clock
    EXPECT_EQ(eb.ebDeadlineMs, INT32_MIN + 29999);
}

}  // namespace
}  // namespace corvane
