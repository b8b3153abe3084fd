// P beacons: stop targets, immediate stops, limit slots, releases, zones and the P end.
#include <gtest/gtest.h>

#include <limits>

#include "cab/cab_state.h"
#include "core/status_flags.h"
#include "p_fixture.h"
#include "plugin/beacons.h"

namespace corvane {
namespace {

using PBeacons = PTest;

// Checks, one beacon type at a time, how the P beacon handling writes the shared P state p: stop
// targets (type 3), immediate stops (4), overrun zones (5), limit slot pairs (6 to 10), releases
// (17 to 20) and zone sub-codes (25). Each test places the train with at(), feeds beacons through
// beacon(), pBeacon() or setBeaconData(), then reads p's fields. A target lies at the odometer
// plus the beacon's distance; a limit beacon instead splits its optional value into optional /
// 1000 metres ahead and optional % 1000 km/h. Tests that loop over cases call start() at each
// case's head, since slots filled by one case would otherwise change the next.
TEST_F(PBeacons, StopTargetSetKeepsIdentifierAndSwitchesWestOff) {
    at(1000.0, 80.0f);
    p.pWestOn = 1;
    beacon(3, 0, 600.0f, 0);
    // 1000 m odometer + 600 m distance; an optional value of 0 stores 9 as the identifier and
    // enters zone 1.
    EXPECT_EQ(p.pStopTargetM, 1600.0);
    EXPECT_EQ(p.pStopId, 9);
    EXPECT_EQ(p.pWestOn, 0);
    EXPECT_EQ(p.pZone, 1);

    // The later beacon replaces the target and, with a nonzero identifier, sets West on again.
    beacon(3, 0, 300.0f, 42);
    EXPECT_EQ(p.pStopTargetM, 1300.0);
    EXPECT_EQ(p.pStopId, 42);
    EXPECT_EQ(p.pWestOn, 1);
}

TEST_F(PBeacons, BeaconsDroppedAtStandstill) {
    at(1000.0, 0.0f);
    // One beacon of each type 3 to 9; at 0 km/h none of them may leave a target, brake, zone, West
    // or slot behind.
    const BeaconRecord dropped[] = {{3, 0, 600.0f, 5}, {4, 0, 20.0f, 0},     {5, 0, 20.0f, 0},    {6, 0, 0.0f, 100045},
                                    {7, 0, 0.0f, 45},  {8, 0, 0.0f, 100045}, {9, 0, 0.0f, 100045}};
    for (const BeaconRecord& b : dropped) pBeacon(b);
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pZone, 0);
    EXPECT_EQ(p.pWestOn, 0);
    for (const PLimitSlot& s : p.pSlots) EXPECT_EQ(s.positionM, 0.0);
}

TEST_F(PBeacons, StopTargetReleaseByIdentifierOrWindow) {
    struct Case {
        int32_t optional;
        float distance;
        bool released;
    };
    // Target at 1500 with identifier 42; the train at 1000.
    const Case cases[] = {
        {42, -300.0f, true},  // identifier matches: released whatever the distance
        {7, 500.0f, true},    // window: exactly at the target
        {7, 495.5f, true},    // 4.5 m short
        {7, 495.0f, false},   // 5 m short: strict
        {7, 505.0f, false},   // 5 m beyond: strict
        {7, 300.0f, false},
    };
    // Target and identifier are set again for each case, because a released case leaves the target
    // at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "optional " << c.optional << " distance " << c.distance);
        p.pStopTargetM = 1500.0;
        p.pStopId = 42;
        at(1000.0, 60.0f);
        // Signal 1 carries the release. Trace: 1000 + 495.5 = 1495.5 lies 4.5 m short of 1500 and
        // is released, while 1495 and 1505 lie exactly 5 m away and are kept.
        beacon(3, 1, c.distance, c.optional);
        EXPECT_EQ(p.pStopTargetM, c.released ? 0.0 : 1500.0);
    }
}

TEST_F(PBeacons, ProceedBeaconWithNineResetsIdentifierOnlyWithoutTarget) {
    at(1000.0, 60.0f);
    p.pStopTargetM = 1500.0;
    p.pStopId = 42;
    beacon(3, 1, 200.0f, 9);  // no release: target stays, identifier stays
    EXPECT_EQ(p.pStopId, 42);
    // 1000 + 500 hits the target exactly, so it is released, and only then does the 9 become the
    // identifier.
    beacon(3, 1, 500.0f, 9);  // window release, then the identifier becomes 9
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pStopId, 9);
    EXPECT_EQ(p.pWestOn, 1);

    p.pStopId = 42;
    // With no target left, a distance of 0 leaves the identifier untouched.
    beacon(3, 1, 0.0f, 9);  // distance 0: identifier kept
    EXPECT_EQ(p.pStopId, 42);
}

TEST_F(PBeacons, ZoneTwoStaysTwo) {
    at(100.0, 50.0f);
    p.pZone = 2;
    // Types 3, 4 and 5 all set zone 1 elsewhere but must not lower an existing zone 2.
    beacon(3, 0, 500.0f, 0);
    beacon(4, 0, 500.0f, 0);
    beacon(5, 0, 500.0f, 0);
    EXPECT_EQ(p.pZone, 2);
}

TEST_F(PBeacons, ImmediateStopUnderFiftyMetres) {
    at(1000.0, 60.0f);
    p.pChimeDueMs = 5000;
    // 49.9 m is under 50 m: brake 2 and the bell, with no stop target stored.
    beacon(4, 0, 49.9f, 0);
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_EQ(p.pBellSound, 1);
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pChimeDueMs, 5000);  // the chime is left alone

    p.pBellSound = 2;
    beacon(4, 0, 10.0f, 0);  // already braking: no second bell
    EXPECT_EQ(p.pBellSound, 2);

    start(1);
    at(1000.0, 60.0f);
    // Exactly 50 m is not an immediate stop, so the beacon becomes a target at 1050: the threshold
    // is strict.
    beacon(4, 0, 50.0f, 0);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pStopTargetM, 1050.0);
    EXPECT_EQ(p.pZone, 1);
}

TEST_F(PBeacons, ImmediateStopIsSilentWhileStatusFlagHoldsP) {
    at(1000.0, 60.0f);
    // With this flag set the brake still comes, but the bell is left at 2 instead of being rung as
    // 1.
    statusFlags.atcFlag53 = 1;
    beacon(4, 0, 20.0f, 0);
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_EQ(p.pBellSound, 2);
}

TEST_F(PBeacons, ImmediateStopBeaconAtDistanceZeroOrProceed) {
    at(1000.0, 60.0f);
    p.pStopTargetM = 1200.0;
    // Distance 0 on an immediate-stop beacon changes no target.
    beacon(4, 0, 0.0f, 0);  // no target change
    EXPECT_EQ(p.pStopTargetM, 1200.0);
    // 1000 + 198 = 1198 lies 2 m short of 1200, inside the 5 m window.
    beacon(4, 1, 198.0f, 0);  // proceed: window release
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pBrake, 0);
}

TEST_F(PBeacons, ImmediateStopBeaconWithNanDistanceSetsNoTarget) {
    at(1000.0, 80.0f);
    // A NaN distance fails every distance test, so neither type sets a target or a brake, though
    // the zone is still entered.
    beacon(4, 0, std::numeric_limits<float>::quiet_NaN(), 0);
    beacon(5, 0, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pZone, 1);
}

TEST_F(PBeacons, OverrunZoneBeaconNeedsFifteenKmh) {
    at(1000.0, 14.0f);
    // Under 15 km/h type 5 acts as a plain stop target at 1000 + 30.
    beacon(5, 0, 30.0f, 0);
    EXPECT_EQ(p.pStopTargetM, 1030.0);
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(p.pOverrunEndM, 0.0);

    at(1000.0, 15.0f);
    // At 15 km/h it brakes at once and stores the overrun end, 1110 for this 30 m distance.
    beacon(5, 0, 30.0f, 0);
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_EQ(p.pBellSound, 1);
    EXPECT_EQ(p.pOverrunEndM, 1110.0);
}

TEST_F(PBeacons, ExpiringLimitFillsFreeSlotsOnly) {
    at(1000.0, 60.0f);
    // 350 * 1000 + 45: 350 m ahead of 1000 and 45 km/h.
    beacon(6, 0, 0.0f, 350 * 1000 + 45);
    EXPECT_EQ(slot6a().positionM, 1350.0);
    EXPECT_EQ(slot6a().limitKmh, 45);
    beacon(6, 0, 0.0f, 200 * 1000 + 30);
    EXPECT_EQ(slot6b().positionM, 1200.0);
    EXPECT_EQ(slot6b().limitKmh, 30);
    beacon(6, 0, 0.0f, 100 * 1000 + 15);  // both taken: ignored
    EXPECT_EQ(slot6a().limitKmh, 45);
    EXPECT_EQ(slot6b().limitKmh, 30);
}

TEST_F(PBeacons, LimitSplitTruncatesTowardZero) {
    struct Case {
        int32_t optional;
        double position;
        int32_t limit;
    };
    const Case cases[] = {
        {999, 1000.0, 999},    // below 1000: begins at the beacon
        {0, 1000.0, 0},        // a stop point at the beacon
        {-1500, 999.0, -500},  // D -1, V -500
        {2147483647, 1000.0 + 2147483, 647},
        {-2147483647 - 1, 1000.0 - 2147483, -648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optional);
        start(1);
        at(1000.0, 60.0f);
        // The split follows C++ integer division: -1500 gives -1 m and -500 km/h; INT_MAX gives
        // 2147483 m and 647; INT_MIN gives -2147483 m and -648.
        beacon(6, 0, 0.0f, c.optional);
        EXPECT_EQ(slot6a().positionM, c.position);
        EXPECT_EQ(slot6a().limitKmh, c.limit);
    }
}

TEST_F(PBeacons, LimitBeaconSeven) {
    at(1000.0, 60.0f);
    slotB(7) = {1500.0, 30, 0.0, 0.0};
    // A value under 1000 sets the first entry at the beacon itself and empties the second.
    beacon(7, 0, 0.0f, 45);  // from here, and the second entry goes
    EXPECT_EQ(slotA(7).positionM, 1000.0);
    EXPECT_EQ(slotA(7).limitKmh, 45);
    EXPECT_EQ(slotB(7).positionM, 0.0);
    EXPECT_EQ(slotB(7).limitKmh, 0);

    beacon(7, 0, 0.0f, 10);  // ignored
    beacon(7, 0, 0.0f, -5);  // ignored
    EXPECT_EQ(slotA(7).limitKmh, 45);
    EXPECT_EQ(slotB(7).positionM, 0.0);

    p.pDualSlots = 0;  // does not apply to beacon 7
    // 250 * 1000 + 60 writes the second entry at 1250 even with dual slots off.
    beacon(7, 0, 0.0f, 250 * 1000 + 60);
    EXPECT_EQ(slotB(7).positionM, 1250.0);
    beacon(7, 0, 0.0f, 300 * 1000 + 70);  // overwrites the second entry
    EXPECT_EQ(slotB(7).positionM, 1300.0);
    EXPECT_EQ(slotB(7).limitKmh, 70);
    EXPECT_EQ(slotA(7).limitKmh, 45);
}

TEST_F(PBeacons, LimitBeaconsEightToTenUseSecondSlotOnlyWithDualSlots) {
    struct Case {
        int32_t type, optional;
    };
    const Case cases[] = {{8, 120 * 1000 + 80}, {9, 120 * 1000 + 81}, {10, 120 * 1000 + 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        start(1);
        at(1000.0, 60.0f);
        beacon(c.type, 0, 0.0f, 100 * 1000 + 50);
        // Both beacons land in the first entry, so 120 m ahead overwrites 100 m, giving 1120.
        beacon(c.type, 0, 0.0f, c.optional);  // dual slots off: overwrites the first
        EXPECT_EQ(slotA(c.type).positionM, 1120.0);
        EXPECT_EQ(slotB(c.type).positionM, 0.0);
        p.pDualSlots = 1;
        // With dual slots on, the same 100 m beacon now goes to the second entry, leaving the
        // first at 1120.
        beacon(c.type, 0, 0.0f, 100 * 1000 + 50);
        EXPECT_EQ(slotA(c.type).positionM, 1120.0);
        EXPECT_EQ(slotB(c.type).positionM, 1100.0);
        EXPECT_EQ(slotB(c.type).limitKmh, 50);
    }
}

TEST_F(PBeacons, LimitValuesRefused) {
    struct Case {
        int32_t type, optional;
    };
    const Case cases[] = {{8, 5000}, {8, 9999}, {8, -20045}, {9, 20 * 1000 + 100}, {9, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.optional);
        start(1);
        at(1000.0, 60.0f);
        // Each refused value must leave every slot empty, whatever the type.
        beacon(c.type, 0, 0.0f, c.optional);
        for (const PLimitSlot& s : p.pSlots) EXPECT_EQ(s.positionM, 0.0);
    }
    at(1000.0, 60.0f);
    // 101 km/h is taken where 100 was refused in the cases above.
    beacon(9, 0, 0.0f, 20 * 1000 + 101);
    EXPECT_EQ(slotA(9).positionM, 1020.0);
    EXPECT_EQ(slotA(9).limitKmh, 101);
}

TEST_F(PBeacons, BeaconTenNamesTheEndInsideAZone) {
    at(1000.0, 60.0f);
    beacon(10, 0, 0.0f, 20 * 1000);  // outside a zone: ignored
    EXPECT_EQ(p.pEndM, 0.0);
    p.pZone = 1;
    // Inside zone 1, 20 * 1000 becomes an end at 1000 + 20000 = 21000, and no slot is filled.
    beacon(10, 0, 0.0f, 20 * 1000);  // a multiple of 1000 is no limit: the end in metres
    EXPECT_EQ(p.pEndM, 21000.0);
    EXPECT_EQ(slotA(10).positionM, 0.0);
    beacon(10, 0, 0.0f, 400);
    EXPECT_EQ(p.pEndM, 1400.0);

    at(1000.0, 0.0f);  // at standstill a limit value also names the end
    // At standstill the whole 30045 is read as metres: 1000 + 30045 = 31045.
    beacon(10, 0, 0.0f, 30 * 1000 + 45);
    EXPECT_EQ(p.pEndM, 31045.0);
    EXPECT_EQ(slotA(10).positionM, 0.0);
}

TEST_F(PBeacons, ReleaseOfTheNearerEntry) {
    struct Case {
        double a, b;
        double aAfter, bAfter;
    };
    const Case cases[] = {
        {1000.0, 1200.0, 0.0, 1200.0}, {1200.0, 1000.0, 1200.0, 0.0},
        {1000.0, 1000.0, 1000.0, 0.0},  // equal: the second
        {1000.0, 0.0, 0.0, 0.0},       {0.0, 1000.0, 0.0, 0.0},
        {-50.0, 0.0, 0.0, 0.0},
    };
    // Type 8, 9 and 10 with 0 (at speed), 10 with 0 also at standstill, 17 and 18 while P is
    // active, 19 with 0 and 20.
    struct Releaser {
        int32_t type, optional, pair;
        float speed;
    };
    const Releaser releasers[] = {{8, 0, 8, 50.0f},   {9, 0, 9, 50.0f}, {10, 0, 10, 0.0f}, {17, 95, 7, 50.0f},
                                  {18, 95, 8, 50.0f}, {19, 0, 9, 0.0f}, {20, 0, 10, 0.0f}};
    // Each releaser is run against every pair of positions; pair names the slot pair the beacon
    // type empties.
    for (const Releaser& r : releasers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << r.type << " a " << c.a << " b " << c.b);
            start(1);
            at(0.0, r.speed);
            p.pActive = 1;
            // Odometer 0 and pActive 1 let types 17 and 18 release; the limits 40 and 50 show that
            // only positions are emptied.
            slotA(r.pair) = {c.a, 40, 0.0, 0.0};
            slotB(r.pair) = {c.b, 50, 0.0, 0.0};
            beacon(r.type, 0, 0.0f, r.optional);
            EXPECT_EQ(slotA(r.pair).positionM, c.aAfter);
            EXPECT_EQ(slotB(r.pair).positionM, c.bAfter);
            EXPECT_EQ(slotA(r.pair).limitKmh, 40);  // only the position is emptied
            EXPECT_EQ(slotB(r.pair).limitKmh, 50);
        }
    }
}

TEST_F(PBeacons, PsCoilsReleaseOnlyWhilePActive) {
    at(0.0, 50.0f);
    slotA(7) = {1000.0, 40, 0.0, 0.0};
    slotA(8) = {1000.0, 40, 0.0, 0.0};
    // With pActive left unset, types 17 and 18 release nothing.
    beacon(17, 0, 0.0f, 0);
    beacon(18, 0, 0.0f, 0);
    EXPECT_EQ(slotA(7).positionM, 1000.0);
    EXPECT_EQ(slotA(8).positionM, 1000.0);
}

TEST_F(PBeacons, TypeNineThroughTheDispatcher) {
    at(1000.0, 60.0f);
    // The dispatcher must route type 9 to the same limit handling as beacon().
    setBeaconData({9, 0, 0.0f, 20 * 1000 + 101});
    EXPECT_EQ(slotA(9).limitKmh, 101);
    // An optional value of 0 on type 9 releases the entry it filled.
    setBeaconData({9, 0, 0.0f, 0});
    EXPECT_EQ(slotA(9).positionM, 0.0);
}

TEST_F(PBeacons, SubCodes) {
    struct Case {
        int32_t optional;
        float speed;
        int32_t zoneBefore;
        int32_t zone;
        double stopTarget, end;
        uint8_t dual, west;
    };
    // Train at 1000, zone as given, dual slots and West off; the beacon has signal 0, 200 m.
    const Case cases[] = {
        {0, 40.0f, 1, 1, 0.0, 1000.0, 0, 0},  // P ends as soon as the train moves on
        {0, 40.0f, 0, 0, 0.0, 0.0, 0, 0},     // not in a zone
        {0, 0.0f, 1, 1, 0.0, 0.0, 0, 0},      // standing
        {1, 40.0f, 2, 1, 1200.0, 0.0, 0, 0}, {2, 40.0f, 1, 2, 1200.0, 0.0, 0, 0}, {1, 0.0f, 0, 0, 0.0, 0.0, 0, 0},
        {3, 0.0f, 0, 0, 0.0, 0.0, 1, 0},     {5, 0.0f, 0, 0, 0.0, 0.0, 0, 1},     {7, 40.0f, 0, 0, 0.0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "optional " << c.optional << " speed " << c.speed);
        start(1);
        at(1000.0, c.speed);
        p.pZone = c.zoneBefore;
        // Sub-codes 1 and 2 set the zone and a target at 1000 + 200 while moving; 0 in a zone sets
        // the P end at the train's own position; 3 turns dual slots on and 5 turns West on.
        beacon(25, 0, 200.0f, c.optional);
        EXPECT_EQ(p.pZone, c.zone);
        EXPECT_EQ(p.pStopTargetM, c.stopTarget);
        EXPECT_EQ(p.pEndM, c.end);
        EXPECT_EQ(p.pDualSlots, c.dual);
        EXPECT_EQ(p.pWestOn, c.west);
    }
}

TEST_F(PBeacons, ZoneSubCodeNeedsStopAndPositiveDistance) {
    at(1000.0, 40.0f);
    // Signal 1 keeps sub-code 1 from acting.
    beacon(25, 1, 200.0f, 1);
    // A negative distance still sets zone 2 but stores no target.
    beacon(25, 0, -200.0f, 2);
    EXPECT_EQ(p.pZone, 2);
    EXPECT_EQ(p.pStopTargetM, 0.0);
    EXPECT_EQ(p.pStopId, 9);
}

TEST_F(PBeacons, SubCodesFourAndSixSwitchOff) {
    at(1000.0, 0.0f);
    p.pDualSlots = 1;
    p.pWestOn = 1;
    for (PLimitSlot& s : p.pSlots) s.positionM = 1500.0;
    // Together these clear dual slots and West, and empty the second entries of pairs 7 to 10
    // only.
    beacon(25, 0, 0.0f, 4);
    beacon(25, 0, 0.0f, 6);
    EXPECT_EQ(p.pDualSlots, 0);
    EXPECT_EQ(p.pWestOn, 0);
    EXPECT_EQ(slot6a().positionM, 1500.0);
    EXPECT_EQ(slot6b().positionM, 1500.0);  // pair 6 keeps its second entry
    for (int type = 7; type <= 10; ++type) {
        EXPECT_EQ(slotA(type).positionM, 1500.0);
        EXPECT_EQ(slotB(type).positionM, 0.0);
    }
}

TEST_F(PBeacons, BeaconsFillPStateWithPSwitchedOff) {
    // Even with start(0), beacons must still write targets, slots and the zone.
    start(0);
    at(1000.0, 60.0f);
    beacon(3, 0, 500.0f, 0);
    beacon(7, 0, 0.0f, 45);
    EXPECT_EQ(p.pStopTargetM, 1500.0);
    EXPECT_EQ(slotA(7).limitKmh, 45);
    EXPECT_EQ(p.pZone, 1);
}

}  // namespace
}  // namespace corvane
