// Ps speed-limit slots: the coil-spacing brackets, the pending speed, releases and the slot
// beacons of types 15 to 18.
#include "ps_fixture.h"

namespace corvane {
namespace {

// The odometer at which every test places the train; each filled slot below is expected at slotAt,
// 555 m further on.
constexpr double odo = 1000.0;
constexpr double slotAt = 1555.0;  // 555 m ahead, no margin

// Each test starts with the train at odo and moving at 60 km/h; the helpers take 1-based slot
// numbers and index the 0-based slot arrays.
class PsSlots : public PsTest {
protected:
    void SetUp() override {
        PsTest::SetUp();
        // Moving matters: SlotBeaconsNeedMotionAndCode90 shows that at 0 km/h a slot beacon
        // changes nothing.
        at(odo, 60.0f);
    }

    // A second frequency coil D metres after code 90.
    static void secondCoil(int32_t signal, int32_t code, double d) {
        // Stores code 90 as if read D metres back, then sends a type 70 beacon that carries the
        // second code. The tests read ps straight afterwards, so the beacon has already been
        // handled when this returns.
        afterCode(90, d);
        beacon(70, signal, code);
    }

    // A target of 0.0 with 0 km/h is how the tests mark a slot as free, for example "both free" in
    // ReleasePicksTheNearerSlot.
    static void occupy(int slot, double target, int32_t kmh) {
        ps.psSlotTargetM[slot - 1] = target;
        ps.psSlotKmh[slot - 1] = kmh;
    }

    static void expectSlot(int slot, double target, int32_t kmh) {
        EXPECT_EQ(ps.psSlotTargetM[slot - 1], target) << "slot " << slot;
        EXPECT_EQ(ps.psSlotKmh[slot - 1], kmh) << "slot " << slot;
    }
};

// Each coil's group owns slots group*2-1 and group*2. For example, code 90's group 4 owns slots 7
// and 8.
struct Coil {
    int32_t signal, code, group;
};
constexpr Coil code95{0, 95, 1}, code85{0, 85, 2}, code80{1, 80, 3}, code90{0, 90, 4};

// Each cell is the slot speed the second coil gives at spacing d. A 0 means no bracket matched, so
// no slot is filled and code 90 is kept for a later coil; -1 means that spacing releases instead.
// For example, code 95 gives 35 at 24.99 m but nothing at 21.0 m.
TEST_F(PsSlots, SpacingBrackets) {
    const struct {
        double d;
        int32_t kmh95, kmh85, kmh80, kmh90;  // 0: no bracket
    } rows[] = {
        {24.99, 35, 50, 45, 35}, {21.0, 0, 50, 45, 35},   {20.99, 45, 60, 55, 40}, {17.0, 45, 60, 55, 40},
        {16.99, 50, 70, 65, 45}, {13.5, 50, 70, 65, 45},  {13.49, 55, 80, 75, 50}, {10.5, 55, 80, 75, 50},
        {8.0, 60, 90, 85, 55},   {7.99, 65, 100, 95, 60}, {5.5, 65, 100, 95, 60},  {3.0, 70, 110, 105, 65},
        {2.99, 0, -1, -1, -1},   {0.0, 0, 0, 0, 0},       {-1.0, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const Coil coils[] = {code95, code85, code80, code90};
        const int32_t speeds[] = {r.kmh95, r.kmh85, r.kmh80, r.kmh90};
        for (int i = 0; i < 4; ++i) {
            if (speeds[i] < 0) continue;  // a release, tested below
            SCOPED_TRACE(::testing::Message() << "code " << coils[i].code << " at " << r.d << " m");
            // The module is reset for every cell so that a slot filled by the previous cell cannot
            // push this fill into the group's second slot.
            start();
            at(odo, 60.0f);
            secondCoil(coils[i].signal, coils[i].code, r.d);
            const int first = coils[i].group * 2 - 1;
            if (speeds[i] == 0) {
                expectSlot(first, 0.0, 0);
                EXPECT_EQ(ps.psCode, 90);
            } else {
                expectSlot(first, slotAt, speeds[i]);
                EXPECT_EQ(ps.psCode, 0);
            }
            EXPECT_EQ(ps.psPendingSlotKmh, 0);
        }
    }
}

// Code 95 at 12 m falls in the 55 km/h bracket (13.49 to 10.5 m), and the occupied slot 1 sends it
// to slot 2.
TEST_F(PsSlots, SecondSlotWhenFirstIsTaken) {
    occupy(1, 1200.0, 70);
    secondCoil(0, 95, 12.0);
    expectSlot(1, 1200.0, 70);
    expectSlot(2, slotAt, 55);
}

TEST_F(PsSlots, SpeedWaitsWhileGroupIsFullAndGoesToTheNextFreedSlot) {
    occupy(1, 1200.0, 70);
    occupy(2, 1300.0, 60);
    secondCoil(0, 95, 12.0);
    EXPECT_EQ(ps.psPendingSlotKmh, 55);
    EXPECT_EQ(ps.psCode, 0);
    expectSlot(1, 1200.0, 70);
    expectSlot(2, 1300.0, 60);

    // Code 85 at 2 m is a release. It frees slot 4 (1100 m is nearer than 1400 m), and the waiting
    // 55 km/h fills it even though it came from group 1's code 95.
    occupy(3, 1400.0, 80);
    occupy(4, 1100.0, 90);
    secondCoil(0, 85, 2.0);
    expectSlot(3, 1400.0, 80);
    expectSlot(4, slotAt, 55);
    EXPECT_EQ(ps.psPendingSlotKmh, 0);
    EXPECT_EQ(ps.psCode, 0);
}

// A fill that finds no bracket still places a pending speed, and leaves code 90.
TEST_F(PsSlots, FillWithoutBracketPlacesPendingSpeed) {
    ps.psPendingSlotKmh = 45;
    secondCoil(0, 95, 21.0);
    expectSlot(1, slotAt, 45);
    EXPECT_EQ(ps.psPendingSlotKmh, 0);
    EXPECT_EQ(ps.psCode, 90);
}

// Nearer means the smaller target; with equal targets the first slot is freed, and a free slot is
// never chosen.
TEST_F(PsSlots, ReleasePicksTheNearerSlot) {
    const struct {
        const char* name;
        double first, second;
        int freed;  // 0: none occupied
    } cases[] = {
        {"first nearer", 1000.0, 1200.0, 1},     {"second nearer", 1200.0, 1000.0, 2},
        {"equal targets", 1100.0, 1100.0, 1},    {"only second occupied", 0.0, 1100.0, 2},
        {"only first occupied", 1100.0, 0.0, 1}, {"both free", 0.0, 0.0, 0},
    };
    // Code 95 is left out because at 2 m it neither releases nor fills (its table cell is 0, not
    // -1).
    for (const Coil& coil : {code85, code80, code90}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "code " << coil.code << ": " << c.name);
            start();
            at(odo, 60.0f);
            const int first = coil.group * 2 - 1;
            occupy(first, c.first, c.first != 0.0 ? 70 : 0);
            occupy(first + 1, c.second, c.second != 0.0 ? 60 : 0);
            secondCoil(coil.signal, coil.code, 2.0);
            EXPECT_EQ(ps.psSlotTargetM[first - 1], c.freed == 1 ? 0.0 : c.first);
            EXPECT_EQ(ps.psSlotTargetM[first], c.freed == 2 ? 0.0 : c.second);
            // The code is used up even when both slots were free and nothing was released.
            EXPECT_EQ(ps.psCode, 0);
        }
    }
}

// The first pair frees slot 7, the only occupied slot of group 4. The second pair, at 4 m, fills
// the freed slot 7 again with 65 km/h.
TEST_F(PsSlots, CodeNinetyTwiceReleasesOrFills) {
    occupy(7, 1300.0, 50);
    secondCoil(0, 90, 2.0);
    expectSlot(7, 0.0, 0);
    secondCoil(0, 90, 4.0);
    expectSlot(7, slotAt, 65);
}

// While cut out, neither the release (code 85 at 2 m) nor the fill (code 80 at 10 m) happens, and
// code 90 is kept each time.
TEST_F(PsSlots, NoCombinationWhileCutOut) {
    ps.psCutOut = 1;
    occupy(3, 1300.0, 50);
    secondCoil(0, 85, 2.0);
    expectSlot(3, 1300.0, 50);
    EXPECT_EQ(ps.psCode, 90);
    secondCoil(1, 80, 10.0);
    expectSlot(5, 0.0, 0);
    EXPECT_EQ(ps.psCode, 90);
}

// The optional value of type 15 is the slot speed. A target 40 m behind still holds its slot,
// while one 60 m behind is reused.
TEST_F(PsSlots, TypeFifteenReusesAGroupOneSlotPastItsHold) {
    afterCode(90, 10.0);
    beacon(15, 0, 45);
    expectSlot(1, slotAt, 45);
    EXPECT_EQ(ps.psCode, 0);

    occupy(1, 960.0, 45);  // 40 m behind: still held
    afterCode(90, 10.0);
    beacon(15, 0, 35);
    expectSlot(1, 960.0, 45);
    expectSlot(2, slotAt, 35);

    occupy(1, 940.0, 45);  // 60 m behind
    occupy(2, 980.0, 35);
    afterCode(90, 10.0);
    beacon(15, 0, 25);
    expectSlot(1, slotAt, 25);

    occupy(1, 1200.0, 45);  // both held: nothing, but the code is used
    occupy(2, 1300.0, 35);
    afterCode(90, 10.0);
    beacon(15, 0, 25);
    expectSlot(1, 1200.0, 45);
    expectSlot(2, 1300.0, 35);
    EXPECT_EQ(ps.psCode, 0);
}

// A beacon is ignored in each of three cases: at standstill, when code 90 lies 25 m back, and when
// the stored code is 95. The last code stays 95, so these beacons use up only code 90.
TEST_F(PsSlots, SlotBeaconsNeedMotionAndCode90) {
    const int32_t types[] = {15, 16, 17, 18};
    for (int32_t type : types) {
        SCOPED_TRACE(type);
        start();
        at(odo, 0.0f);
        afterCode(90, 10.0);
        beacon(type, 0, 45);
        at(odo, 60.0f);
        afterCode(90, 25.0);
        beacon(type, 0, 45);
        afterCode(95, 10.0);
        beacon(type, 0, 45);
        for (int slot = 1; slot <= psSlotCount; ++slot) expectSlot(slot, 0.0, 0);
        EXPECT_EQ(ps.psCode, 95);
    }
}

// Types 16 to 18 fill groups 2 to 4 through (type - 14). Unlike coil code 95, a third fill with
// the group full leaves no pending speed.
TEST_F(PsSlots, TypesSixteenToEighteenFillAndRelease) {
    for (int32_t type = 16; type <= 18; ++type) {
        SCOPED_TRACE(type);
        start();
        at(odo, 60.0f);
        const int first = (type - 14) * 2 - 1;
        afterCode(90, 10.0);
        beacon(type, 0, 45);
        expectSlot(first, slotAt, 45);
        afterCode(90, 10.0);
        beacon(type, 0, 55);
        expectSlot(first + 1, slotAt, 55);
        afterCode(90, 10.0);
        beacon(type, 0, 65);  // full: nothing waits
        EXPECT_EQ(ps.psPendingSlotKmh, 0);
        EXPECT_EQ(ps.psCode, 0);

        // Value 0 takes only the speed of the nearer slot; the next frame clears the slot.
        ps.psSlotTargetM[first] = 1500.0;
        afterCode(90, 10.0);
        beacon(type, 0, 0);
        expectSlot(first, slotAt, 45);
        expectSlot(first + 1, 1500.0, 0);
        frame(60.0f);
        expectSlot(first, slotAt, 45);
        expectSlot(first + 1, 0.0, 0);
    }
}

// The code is not reset between the two beacons. Type 15 leaves code 90 untouched, while type 16
// uses it up even though it fills nothing.
TEST_F(PsSlots, CutOutSlotBeacons) {
    ps.psCutOut = 1;
    afterCode(90, 10.0);
    beacon(15, 0, 45);
    expectSlot(1, 0.0, 0);
    EXPECT_EQ(ps.psCode, 90);

    beacon(16, 0, 45);
    expectSlot(3, 0.0, 0);
    EXPECT_EQ(ps.psCode, 0);
}

}  // namespace
}  // namespace corvane
