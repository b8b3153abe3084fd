// The driver's controls, the keys and the brake and power arbitration.
#include <gtest/gtest.h>

#include "cab/cab.h"
#include "cab/cab_state.h"
#include "core/basics.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "plugin/controls.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps_state.h"
#include "sn/sn_state.h"

namespace corvane {
namespace {

// Each test starts from a reset module with loaded settings and the vehicle spec {8, 0, 2, 0, 0},
// which test 35 shows gives 8 brake notches, emergency notch 9 and check notch 2.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        resetModuleState();
        loadSettingsIntoState();
        setVehicleSpec({8, 0, 2, 0, 0});
        initializeRun();
        // The clock is set after initializeRun, and the deadline checks depend on this value: an
        // activity at 1000 ms arms the vigilance deadline at 1000 + 60000 = 61000.
        basics.nowMs = 1000;
    }
    // Meets all three conditions key 3 needs: emergency notch 9, power 0 and standstill. Tests
    // then break one condition at a time.
    void standAtEmergencyNotch() {
        setBrake(9);
        setPower(0);
        basics.speedKmh = 0.0f;
    }
};

TEST_F(Controls, VehicleSpecGivesEmergencyNotch) {
    EXPECT_EQ(controls.brakeNotches, 8);
    EXPECT_EQ(controls.emergencyNotch, 9);
    EXPECT_EQ(controls.checkNotch, 2);
}

// Each counted activity re-arms the deadline to nowMs + 60000, for example 5000 → 65000. Doors,
// keys 0 and 1, and key releases at 6000 are not counted, so the deadline stays at 65000.
TEST_F(Controls, ActivityRearmsTheVigilanceDevice) {
    setPower(1);
    EXPECT_EQ(eb.ebDeadlineMs, 61000);
    basics.nowMs = 2000;
    setReverser(1);
    EXPECT_EQ(eb.ebDeadlineMs, 62000);
    basics.nowMs = 3000;
    hornBlow();
    EXPECT_EQ(eb.ebDeadlineMs, 63000);
    basics.nowMs = 4000;
    keyDown(2);
    EXPECT_EQ(eb.ebDeadlineMs, 64000);
    basics.nowMs = 5000;
    setBrake(3);
    EXPECT_EQ(eb.ebDeadlineMs, 65000);
    basics.nowMs = 6000;
    doorOpen();
    doorClose();
    keyDown(0);
    keyUp(0);
    keyDown(1);
    EXPECT_EQ(eb.ebDeadlineMs, 65000);
}

// While tripped (ebState 1), activity neither re-arms nor clears the device: the deadline stays at
// 500, but the brake notch still moves to 8. Only notch 9 clears it and re-arms from 1000, giving
// 61000.
TEST_F(Controls, TrippedDeviceIsReleasedOnlyByTheEmergencyNotch) {
    eb.ebState = 1;
    eb.ebDeadlineMs = 500;
    setPower(1);
    setReverser(-1);
    hornBlow();
    keyDown(2);
    setBrake(8);
    EXPECT_EQ(eb.ebState, 1);
    EXPECT_EQ(eb.ebDeadlineMs, 500);
    EXPECT_EQ(controls.brakeNotch, 8);
    setBrake(9);
    EXPECT_EQ(eb.ebState, 0);
    EXPECT_EQ(eb.ebDeadlineMs, 61000);
}

// Key 3 is refused at 0.01 km/h, at notch 8 and with power 1, and psBrake stays 1 each time. Once
// all three conditions hold, it resets Sn from 1 to 3, clears both brakes, mutes their sounds to
// -10000 and copies maxSpeedKmh 100 into pReleaseKmh.
TEST_F(Controls, Key3ResetsOnlyAtStandstillWithEmergencyNotchAndNoPower) {
    ps.psBrake = 1;
    p.pBrake = 2;
    sn.snState = 1;
    standAtEmergencyNotch();
    basics.speedKmh = 0.01f;
    keyDown(3);
    EXPECT_EQ(ps.psBrake, 1);
    basics.speedKmh = 0.0f;
    setBrake(8);
    keyDown(3);
    EXPECT_EQ(ps.psBrake, 1);
    setBrake(9);
    setPower(1);
    keyDown(3);
    EXPECT_EQ(ps.psBrake, 1);
    setPower(0);
    basics.maxSpeedKmh = 100;
    keyDown(3);
    EXPECT_EQ(sn.snState, 3);
    EXPECT_EQ(ps.psBrake, 0);
    EXPECT_EQ(ps.psBrakeSound, -10000);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pReleaseKmh, 100);
    EXPECT_EQ(p.pEmergencySound, -10000);
}

// When no system has anything pending, key 3 leaves even the preset sound and speed values as they
// were.
TEST_F(Controls, Key3LeavesQuietSystemsAlone) {
    standAtEmergencyNotch();
    sn.snState = 0;
    p.pReleaseKmh = 40;
    p.pEmergencySound = 2;
    ps.psBrakeSound = 2;
    keyDown(3);
    EXPECT_EQ(sn.snState, 0);
    EXPECT_EQ(p.pReleaseKmh, 40);
    EXPECT_EQ(p.pEmergencySound, 2);
    EXPECT_EQ(ps.psBrakeSound, 2);
}

// Releasing key 0 away from the check notch only records confirmKeyUp = 1. At notch 2 the release
// confirms the alarm, moving snState from 2 to 3 and playing the confirm sound.
TEST_F(Controls, ConfirmationOnKeyReleaseAtTheCheckNotch) {
    sn.snState = 2;
    setBrake(1);
    keyDown(0);
    EXPECT_EQ(sn.confirmKeyUp, 0);
    keyUp(0);
    EXPECT_EQ(sn.snState, 2);
    EXPECT_EQ(sn.confirmKeyUp, 1);
    setBrake(2);
    keyDown(0);
    keyUp(0);
    EXPECT_EQ(sn.snState, 3);
    EXPECT_EQ(sn.snConfirmSound, 1);
}

// Key 1 clears only state 3, the confirmed alarm; an unconfirmed state 2 is kept.
TEST_F(Controls, Key1ResetsOnlyAConfirmedAlarm) {
    sn.snState = 2;
    keyDown(1);
    EXPECT_EQ(sn.snState, 2);
    sn.snState = 3;
    keyDown(1);
    EXPECT_EQ(sn.snState, 0);
}

// The second press switches the override off, clears its deadline, rings the bell once and mutes
// the override sound.
TEST_F(Controls, Key4TogglesTheOverride) {
    keyDown(4);
    EXPECT_EQ(p.pOverrideOn, 1);
    EXPECT_EQ(p.pOverrideSound, 0);
    p.pOverrideDeadlineMs = 61000;
    keyDown(4);
    EXPECT_EQ(p.pOverrideOn, 0);
    EXPECT_EQ(p.pOverrideDeadlineMs, 0);
    EXPECT_EQ(p.pBellSound, 1);
    EXPECT_EQ(p.pOverrideSound, -10000);
}

TEST_F(Controls, UnknownKeysChangeNothing) {
    const SnState snBefore = sn;
    const EbState ebBefore = eb;
    // Covers the key just past 4, a negative key and both int32 extremes; none may touch Sn or the
    // vigilance deadline.
    for (int32_t key : {5, -1, INT32_MIN, INT32_MAX}) {
        keyDown(key);
        keyUp(key);
    }
    EXPECT_EQ(sn.confirmKeyUp, snBefore.confirmKeyUp);
    EXPECT_EQ(sn.snState, snBefore.snState);
    EXPECT_EQ(eb.ebDeadlineMs, ebBefore.ebDeadlineMs);
}

// Brake and power arbitration with 8 service notches (emergency notch 9).
struct ArbitrationCase {
    const char* name;
    int32_t brake, power;
    // The system inputs, in the order the table rows give them.
    int32_t psBrake, psEnabled, snState, snEnabled, ebState, pBrake, pEnabled;
    // Paired with dir: in the table, open doors cut power only when dir is 1.
    uint8_t doorsClosed;
    int32_t dir;
    int32_t expectedBrake, expectedPower, expectedAux;
};

// Each row sets every input the struct lists, then runs both command steps. For example, "sn
// emergency" turns driver notch 3 with power 2 into brake 9, power 0 and aux 2. A driver's own
// notch 9 keeps power 2, while every system-imposed emergency cuts power to 0. P service (pBrake
// 1) gives full service 8 only when pEnabled is 2.
TEST_F(Controls, Arbitration) {
    const ArbitrationCase cases[] = {
        {"sn emergency", 3, 2, 0, 1, 1, 1, 0, 0, 0, 1, 0, 9, 0, 2},
        {"sn disabled", 3, 2, 0, 1, 1, 0, 0, 0, 0, 1, 0, 3, 2, 0},
        {"p service in mode 2", 2, 4, 0, 1, 0, 0, 0, 1, 2, 1, 0, 8, 0, 0},
        {"p service ignored in mode 1", 2, 4, 0, 1, 0, 0, 0, 1, 1, 1, 0, 2, 4, 0},
        {"driver emergency passes mode 2 service", 9, 1, 0, 1, 0, 0, 0, 1, 2, 1, 0, 9, 1, 2},
        {"doors open with DIR 1", 0, 5, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
        {"doors open with DIR 0", 0, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0},
        {"ps brake needs psEnabled 1", 1, 3, 1, 2, 0, 0, 0, 0, 0, 1, 0, 1, 3, 0},
        {"ps brake", 1, 3, 1, 1, 0, 0, 0, 0, 0, 1, 0, 9, 0, 2},
        {"eb trip regardless of enabling", 1, 3, 0, 1, 0, 0, 1, 0, 0, 1, 0, 9, 0, 2},
        {"p emergency in mode 2", 1, 3, 0, 1, 0, 0, 0, 2, 2, 1, 0, 9, 0, 2},
        {"p emergency ignored in mode 3", 1, 3, 0, 1, 0, 0, 0, 2, 3, 1, 0, 1, 3, 0},
        {"driver emergency", 9, 2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 9, 2, 2},
    };
    for (const ArbitrationCase& c : cases) {
        controls.brakeNotch = c.brake;
        controls.powerNotch = c.power;
        controls.doorsClosed = c.doorsClosed;
        ps.psBrake = c.psBrake;
        basics.psEnabled = c.psEnabled;
        sn.snState = c.snState;
        basics.snEnabled = c.snEnabled;
        eb.ebState = c.ebState;
        p.pBrake = c.pBrake;
        basics.pEnabled = c.pEnabled;
        cab.dirSetting = c.dir;
        formCommands();
        // Runs after formCommands, because the expected aux and door power cut are read only after
        // both steps have run.
        reverserAndAux();
        EXPECT_EQ(cab.brakeCommand, c.expectedBrake) << c.name;
        EXPECT_EQ(cab.powerCommand, c.expectedPower) << c.name;
        EXPECT_EQ(cab.auxCommand, c.expectedAux) << c.name;
    }
}

}  // namespace
}  // namespace corvane
