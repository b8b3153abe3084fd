// Ps supervision: indications, sounds, overspeed and wrong-direction braking, the P allowance,
// cut-out and the key-3 reset, observed through whole frames and the host's arrays.
#include "p/p.h"
#include "p/p_state.h"
#include "ps/ps.h"
#include "ps/ps_state.h"
#include "ps_fixture.h"

namespace corvane {
namespace {

// Brake commands are compared with this notch, the one after the fixture's 8 service notches.
constexpr int32_t emergencyNotch = 9;

class PsSupervision : public PsTest {
protected:
    // A fixed limit of 60 (warning 55) governs.
    static void limit60() {
        // With the fixture's maximum of 120 km/h, this limit is what becomes psPatternKmh (60, as
        // OverspeedBrakesOneKmhAboveThePattern checks).
        ps.psFixedLimitAKmh = 60;
        ps.psFixedWarnAKmh = 55;
    }
};

// The brake comes only when the speed is strictly more than 1 km/h above the pattern: 61.0 against
// 60 does not brake, 61.01 does. The brake sound reads 1 in the frame of the decision and 2 after
// it.
TEST_F(PsSupervision, OverspeedBrakesOneKmhAboveThePattern) {
    limit60();
    HandleCommand c = frame(61.0f);
    EXPECT_EQ(ps.psPatternKmh, 60.0);
    EXPECT_EQ(panel[PanelElement::psBrakeLamp], 0);
    EXPECT_NE(sound[SoundElement::psBrakeSound], 1);

    c = frame(61.01f);
    EXPECT_EQ(panel[PanelElement::psBrakeLamp], 1);
    EXPECT_EQ(sound[SoundElement::psBrakeSound], 1);
    EXPECT_EQ(c.brake, 0);  // the command of this frame was formed before the decision

    c = frame(61.01f);
    EXPECT_EQ(c.brake, emergencyNotch);
    EXPECT_EQ(c.power, 0);
    EXPECT_EQ(sound[SoundElement::psBrakeSound], 2);

    // Once decided, the brake stays latched until the key-3 reset.
    c = frame(20.0f);  // falling below the pattern releases nothing
    EXPECT_EQ(c.brake, emergencyNotch);
    EXPECT_EQ(ps.psBrake, 1);
}

// With reverser 1, a speed of -7.0 km/h is let pass but -7.5 km/h brakes; the same holds mirrored
// for reverser -1. A reverser at 0, or a speed matching the reverser, never brakes. start() clears
// the latch between cases.
TEST_F(PsSupervision, WrongDirection) {
    const struct {
        int32_t reverser;
        float speedKmh;
        int32_t brake;
    } cases[] = {{1, -7.0f, 0}, {1, -7.5f, 1}, {-1, 7.5f, 1}, {-1, -30.0f, 0}, {0, -30.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reverser << " at " << c.speedKmh);
        start();
        setReverser(c.reverser);
        frame(c.speedKmh, 100);
        EXPECT_EQ(ps.psBrake, c.brake);
        EXPECT_NE(sound[SoundElement::psBrakeSound], 1);  // no brake sound for a wrong direction
    }
}

// With PsEnabled 2, a wrong direction and speeds 30 km/h above the pattern each leave psBrake at
// 0, yet the lamps still light.
TEST_F(PsSupervision, EnabledTwoIndicatesButNeverBrakes) {
    start(2);
    setReverser(1);
    limit60();
    HandleCommand c = frame(-30.0f, 100);
    c = frame(90.0f, 100);
    c = frame(90.0f, 100);
    EXPECT_EQ(ps.psBrake, 0);
    EXPECT_EQ(c.brake, 0);
    EXPECT_EQ(panel[PanelElement::psOn1Lamp], 1);
    EXPECT_EQ(panel[PanelElement::psPatternLamp], 1);
    EXPECT_EQ(panel[PanelElement::psApproachWarnLamp], 1);
}

TEST_F(PsSupervision, PatternLampAndItsSounds) {
    at(1000.0, 40.0f);
    beacon(64, 0, 100);  // both fixed limits follow: no pattern
    frame(40.0f);
    EXPECT_EQ(panel[PanelElement::psPatternLamp], 0);
    EXPECT_NE(sound[SoundElement::psPatternChime], 1);

    // Code 108 stored 2 m back lets the type 19 beacon with value 30 set a pattern, which the lamp
    // shows at 20 km/h.
    afterCode(108, 2.0);
    beacon(19, 0, 30);
    frame(20.0f);
    EXPECT_EQ(panel[PanelElement::psPatternLamp], 1);
    EXPECT_EQ(sound[SoundElement::psPatternChime], 1);
    frame(20.0f);
    EXPECT_EQ(sound[SoundElement::psPatternChime], 2);

    beacon(1, 1, 0);  // fixed limit A back to the maximum
    frame(20.0f);
    EXPECT_EQ(panel[PanelElement::psPatternLamp], 0);
    EXPECT_EQ(sound[SoundElement::psClearChime], 1);
}

// The lamp lights from 55 km/h, the warning speed. The chime reads 1 in each frame the lamp
// switches, on or off, and 2 while it stays as it was.
TEST_F(PsSupervision, ApproachWarningAtOrAboveWarningSpeed) {
    limit60();
    const struct {
        float speedKmh;
        int32_t lamp, sound;
    } steps[] = {{54.9f, 0, 2}, {55.0f, 1, 1}, {56.0f, 1, 2}, {54.9f, 0, 1}, {55.0f, 1, 1}};
    frame(54.9f);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.speedKmh);
        frame(s.speedKmh);
        EXPECT_EQ(panel[PanelElement::psApproachWarnLamp], s.lamp);
        EXPECT_EQ(sound[SoundElement::psWarnChime], s.sound);
    }
}

// The phases are called directly, without a whole frame. While P governs lower (45 under Ps's 50),
// the Ps pattern is 55, and the brake again comes only beyond pattern + 1 (56 against 56.01).
TEST_F(PsSupervision, AllowanceWhilePGovernsLower) {
    ps.psFixedLimitAKmh = 50;
    ps.psFixedWarnAKmh = 45;
    p.pActive = 1;
    p.pPatternKmh = 45.0;
    psGoverningSpeeds();
    psSupervise(p.pPatternKmh, p.pActive == 1 && p.pOverrideOn == 0);
    EXPECT_EQ(ps.psPatternKmh, 55.0);
    basics.speedKmh = 56.0f;
    psGoverningSpeeds();
    psSupervise(p.pPatternKmh, p.pActive == 1 && p.pOverrideOn == 0);
    EXPECT_EQ(ps.psBrake, 0);
    basics.speedKmh = 56.01f;
    psGoverningSpeeds();
    psSupervise(p.pPatternKmh, p.pActive == 1 && p.pOverrideOn == 0);
    EXPECT_EQ(ps.psBrake, 1);

    // An override, or a P pattern above Ps's own limit, removes the allowance: the pattern stays
    // 50.
    start();
    ps.psFixedLimitAKmh = 50;
    p.pActive = 1;
    p.pPatternKmh = 45.0;
    p.pOverrideOn = 1;
    psGoverningSpeeds();
    psSupervise(p.pPatternKmh, p.pActive == 1 && p.pOverrideOn == 0);
    EXPECT_EQ(ps.psPatternKmh, 50.0);

    p.pOverrideOn = 0;
    p.pPatternKmh = 50.01;  // Ps already governs lower
    psGoverningSpeeds();
    psSupervise(p.pPatternKmh, p.pActive == 1 && p.pOverrideOn == 0);
    EXPECT_EQ(ps.psPatternKmh, 50.0);
}

TEST_F(PsSupervision, CutOutKeepsThePatternLampAndDropsTheBrakeSilently) {
    limit60();
    frame(70.0f);
    ASSERT_EQ(ps.psBrake, 1);
    ASSERT_EQ(panel[PanelElement::psPatternLamp], 1);
    frame(70.0f);

    // The cut-out frame still returns notch 9, but the brake and On1 lamps go out, the pattern and
    // warning lamps stay lit, and all four sounds read 2.
    ps.psCutOut = 1;
    HandleCommand c = frame(70.0f);
    EXPECT_EQ(panel[PanelElement::psOn1Lamp], 0);
    EXPECT_EQ(panel[PanelElement::psBrakeLamp], 0);
    EXPECT_EQ(panel[PanelElement::psPatternLamp], 1);
    EXPECT_EQ(panel[PanelElement::psApproachWarnLamp], 1);
    for (int s : {SoundElement::psPatternChime, SoundElement::psWarnChime, SoundElement::psClearChime,
                  SoundElement::psBrakeSound})
        EXPECT_EQ(sound[s], 2);
    EXPECT_EQ(c.brake, emergencyNotch);  // formed before the decision
    c = frame(70.0f);
    EXPECT_EQ(c.brake, 0);
    EXPECT_EQ(panel[PanelElement::psPatternLamp], 1);
}

TEST_F(PsSupervision, DisabledWritesNoElements) {
    start(0);
    limit60();
    // The panel and sound indices preset to 7 must keep that value through frames that would brake
    // if Ps were on.
    for (int i = 11; i <= 15; ++i) panel[i] = 7;
    for (int i = 10; i <= 13; ++i) sound[i] = 7;
    setReverser(1);
    HandleCommand c = frame(-90.0f, 100);
    c = frame(-90.0f, 100);
    EXPECT_EQ(c.brake, 0);
    EXPECT_EQ(ps.psBrake, 0);
    for (int i = 11; i <= 15; ++i) EXPECT_EQ(panel[i], 7);
    for (int i = 10; i <= 13; ++i) EXPECT_EQ(sound[i], 7);
}

TEST_F(PsSupervision, KeyThreeResetsOnlyAtStandstillWithEmergencyNotch) {
    limit60();
    frame(70.0f);
    frame(0.0f);
    ASSERT_EQ(ps.psBrake, 1);
    // Notch 8, or the emergency notch with power applied, leaves the brake latched; only notch 9
    // with power 0 at standstill resets it. Afterwards the brake sound reads -10000 for one frame,
    // then 2.
    setBrake(8);
    keyDown(3);
    EXPECT_EQ(ps.psBrake, 1);
    setBrake(emergencyNotch);
    setPower(1);
    keyDown(3);
    EXPECT_EQ(ps.psBrake, 1);
    setPower(0);
    keyDown(3);
    EXPECT_EQ(ps.psBrake, 0);
    setBrake(0);
    HandleCommand c = frame(0.0f);
    EXPECT_EQ(c.brake, 0);
    EXPECT_EQ(sound[SoundElement::psBrakeSound], -10000);
    frame(0.0f);
    EXPECT_EQ(sound[SoundElement::psBrakeSound], 2);
}

// The typical event: a stop coil at 90 km/h arms a long target 645 m ahead; the train holds
// its speed, the warning comes, then the brake, and the emergency notch one frame later.
TEST_F(PsSupervision, StopCoilAtNinetyBrakesTheTrain) {
    frame(90.0f, 100);
    // No code is stored, and the type 70 beacon with 80 arms long target A 645 m ahead.
    beacon(70, 0, 80);
    EXPECT_NEAR(ps.psLongTargetAM, basics.odometer + 645.0, 1e-9);
    frame(90.0f, 100);
    EXPECT_EQ(panel[PanelElement::psPatternLamp], 1);
    EXPECT_EQ(sound[SoundElement::psPatternChime], 1);

    bool warned = false;
    int frames = 0;
    // The cap of 1000 frames ends a run that never brakes: 1000 frames of 100 ms at 90 km/h cover
    // 2500 m, far past the 645 m target.
    while (ps.psBrake == 0 && frames++ < 1000) {
        HandleCommand c = frame(90.0f, 100);
        EXPECT_EQ(c.brake, 0);
        warned = warned || panel[PanelElement::psApproachWarnLamp] == 1;
    }
    ASSERT_EQ(ps.psBrake, 1);
    EXPECT_TRUE(warned);
    // The speed is held at 90 km/h, so the brake is decided once the pattern has fallen more than
    // 1 km/h below it.
    EXPECT_GT(90.0, ps.psPatternKmh + 1.0);
    EXPECT_EQ(sound[SoundElement::psBrakeSound], 1);
    HandleCommand c = frame(90.0f, 100);
    EXPECT_EQ(c.brake, emergencyNotch);
    EXPECT_EQ(c.power, 0);
    EXPECT_EQ(c.auxCommand, 2);
}

}  // namespace
}  // namespace corvane
