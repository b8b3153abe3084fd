// P's frames within the curves' window (p/p_curve_cache.h), which work out only the governing
// patterns and store the rest on demand, against frames that work out every curve: the same
// decisions every frame and, once settled, the same stored patterns, bit for bit, across each
// point where a curve changes its form.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <vector>

#include "p/p_curve_cache.h"
#include "p_fixture.h"

namespace corvane {
namespace {

// A frame's speed: a number, or one just over or under the previous frame's governing pattern
// + 1 km/h (the brake decisions), or at its approach pattern (the approach lamp).
constexpr float overPattern = -1.0f;
constexpr float underPattern = -2.0f;
constexpr float atApproach = -3.0f;

struct Frame {
    double odometer;
    float speed;
};

struct Drive {
    const char* name;
    int32_t west;
    std::function<void()> scene;  // targets and slots, written as beacons would
    std::vector<Frame> frames;
};

using Values = std::vector<uint64_t>;

void add(Values& v, double x) { v.push_back(std::bit_cast<uint64_t>(x)); }
void add(Values& v, int32_t x) { v.push_back(static_cast<uint32_t>(x)); }

// What a frame decides, as the rest of the frame and the next one read it.
Values decisions(const PSounds& s) {
    Values v;
    for (double x : {p.pPatternKmh, p.pApproachKmh, p.pStopTargetM}) add(v, x);
    for (int32_t x : {p.pSlotFloorKmh, p.pBrake, p.pReleaseKmh, p.pApproachOn, p.pActive, s.bell, s.emergency, s.chimeA,
                      s.chimeB}) {
        add(v, x);
    }
    if (basics.pEnabled != 0) add(v, p.pStopBrakeKmh);
    for (const PLimitSlot& slot : p.pSlots) {
        add(v, slot.positionM);
        add(v, slot.limitKmh);
    }
    return v;
}

// Every value the frames store, settled first as a reader of the view does.
Values stored() {
    settleDeferredValues();
    Values v;
    for (double x : {p.pStopBrakeKmh, p.pStopApproachKmh, p.pPatternKmh, p.pApproachKmh}) add(v, x);
    for (const PLimitSlot& slot : p.pSlots) {
        for (double x : {slot.positionM, slot.brakeKmh, slot.approachKmh}) add(v, x);
        add(v, slot.limitKmh);
    }
    return v;
}

// Odometers from FROM towards TO in steps of STEP, TO itself last.
std::vector<double> sweep(double from, double to, double step) {
    std::vector<double> odometers;
    const double direction = to > from ? 1.0 : -1.0;
    for (double x = from; (to - x) * direction > 0.0; x += step * direction) odometers.push_back(x);
    odometers.push_back(to);
    return odometers;
}

class PCurveWindow : public PTest {
protected:
    enum class Path { exact, window, windowRead };

    struct Run {
        std::vector<Values> decided, stored;
        Values storedAtEnd;
        std::vector<float> speeds;
        int windowFrames = 0;  // frames that ran within a window
    };

    // Drives D in MODE. The exact path ends the window before every frame; the window path
    // settles only at the end, windowRead after every frame as corvane-sim does. SPEEDS, when
    // given, replace the drive's (the exact run's, so that every path gets the same input).
    Run run(const Drive& d, int32_t mode, Path path, const std::vector<float>* speeds = nullptr) {
        start(mode, d.west);
        at(900.0, 0.0f);
        d.scene();
        changed();
        Run r;
        int32_t timeMs = 0;
        for (size_t n = 0; n < d.frames.size(); ++n) {
            float speed = speeds != nullptr ? (*speeds)[n] : d.frames[n].speed;
            const float over = static_cast<float>(p.pPatternKmh + 1.0);
            if (speed == overPattern) speed = std::nextafter(over, 1000.0f);
            if (speed == underPattern) speed = over;
            if (speed == atApproach) speed = static_cast<float>(p.pApproachKmh);
            r.speeds.push_back(speed);
            if (path == Path::exact) changed();
            const PSounds s = frameAt(timeMs += 100, speed, d.frames[n].odometer);
            if (pCurveCache.deferred != 0) ++r.windowFrames;
            r.decided.push_back(decisions(s));
            if (path == Path::windowRead) r.stored.push_back(stored());
            if (path == Path::exact) r.stored.push_back(stored());
            pResetAfterStop();  // every frame a fresh decision
        }
        r.storedAtEnd = stored();
        return r;
    }

    void compare(const Drive& d) {
        for (int32_t mode : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << d.name << ", P mode " << mode);
            const Run exact = run(d, mode, Path::exact);
            const Run window = run(d, mode, Path::window, &exact.speeds);
            const Run read = run(d, mode, Path::windowRead, &exact.speeds);
            EXPECT_GT(window.windowFrames, static_cast<int>(d.frames.size()) / 2);
            for (size_t n = 0; n < d.frames.size(); ++n) {
                SCOPED_TRACE(testing::Message() << "frame " << n << " at " << d.frames[n].odometer << " m, "
                                                << exact.speeds[n] << " km/h");
                EXPECT_EQ(window.decided[n], exact.decided[n]);
                EXPECT_EQ(read.decided[n], exact.decided[n]);
                EXPECT_EQ(read.stored[n], exact.stored[n]);
            }
            EXPECT_EQ(window.storedAtEnd, exact.storedAtEnd);
        }
    }
};

// Slots passed, expiring 25 m beyond their point, a lasting one held behind it, a roll-back
// over the points, at the points themselves and just beside them.
TEST_F(PCurveWindow, SlotsPassedAndExpiring) {
    Drive d{"slots",
            0,
            [] {
                slot6a() = {1200.0, 40, 0.0, 0.0};
                slotA(7) = {1300.0, 45, 0.0, 0.0};
                slotB(8) = {1250.0, 80, 0.0, 0.0};
                slotA(10) = {1500.0, 30, 0.0, 0.0};
            },
            {}};
    const float speeds[] = {overPattern, underPattern, atApproach, 38.0f};
    std::vector<double> odometers = sweep(1000.0, 1330.0, 3.7);
    for (double x : {1199.9, 1200.0, 1224.0, 1224.9, 1225.0, 1226.1, 1250.0, 1299.9999, 1300.0}) {
        odometers.push_back(x);
    }
    for (double x : sweep(1330.0, 1190.0, 7.3)) odometers.push_back(x);
    for (double x : sweep(1190.0, 1260.0, 0.9)) odometers.push_back(x);
    for (size_t n = 0; n < odometers.size(); ++n) d.frames.push_back({odometers[n], speeds[n % 4]});
    compare(d);
}

// The stop target: its approach ending 50 m before the margin, the brake curve held within the
// margin, the target passed into an overrun zone and back; with and without the West floor.
TEST_F(PCurveWindow, StopTargetAndItsMargin) {
    for (int32_t west : {0, 1}) {
        Drive d{west == 0 ? "stop target" : "stop target, West 1",
                west,
                [] {
                    p.pStopTargetM = 1100.0;
                    p.pOverrunEndM = 1150.0;
                    slotA(9) = {1400.0, 60, 0.0, 0.0};
                },
                {}};
        const float speeds[] = {underPattern, atApproach, overPattern, 20.0f, underPattern};
        // Slowly over the last metres of the approach curve, where the West floor holds it.
        std::vector<double> odometers = sweep(950.0, 1036.0, 2.3);
        for (double x : sweep(1036.0, 1039.0, 0.07)) odometers.push_back(x);
        for (double x : sweep(1039.0, 1170.0, 2.3)) odometers.push_back(x);
        for (double x : {1038.9, 1039.0, 1040.0, 1041.1, 1089.9999, 1090.0, 1099.9999, 1100.0, 1149.9, 1150.0}) {
            odometers.push_back(x);
        }
        for (double x : sweep(1170.0, 1080.0, 3.1)) odometers.push_back(x);
        for (double x : sweep(1080.0, 1160.0, 1.7)) odometers.push_back(x);
        for (size_t n = 0; n < odometers.size(); ++n) d.frames.push_back({odometers[n], speeds[n % 5]});
        compare(d);
    }
}

// Approach curves that reach their floors, and brake curves that cross: the governing pattern
// passes from one slot to another within a window.
TEST_F(PCurveWindow, FloorsAndCrossingCurves) {
    Drive d{"floors",
            2,
            [] {
                slotA(7) = {1300.0, 45, 0.0, 0.0};
                slotA(8) = {1400.0, 30, 0.0, 0.0};
                slotB(10) = {1280.0, 60, 0.0, 0.0};
                slotB(7) = {1600.0, 100, 0.0, 0.0};  // never the lowest
            },
            {}};
    const float speeds[] = {atApproach, underPattern, overPattern};
    std::vector<double> odometers = sweep(1000.0, 1420.0, 1.3);
    for (size_t n = 0; n < odometers.size(); ++n) d.frames.push_back({odometers[n], speeds[n % 3]});
    compare(d);
}

// Two slots with the same brake curve, which the rounding of each frame makes now one, now the
// other the lower, though their offsets k * position + V * V put the same one first.
TEST_F(PCurveWindow, CurvesThatDifferInTheLastPlace) {
    constexpr double pointM = 3797.328;
    Drive d{"tied curves",
            0,
            [] {
                slotA(7) = {pointM, 45, 0.0, 0.0};
                slotA(9) = {pointM - 1000.0 / 17.28, 55, 0.0, 0.0};
            },
            {}};
    for (int n = 35000; n < 37300; n += 3) d.frames.push_back({n / 10.0, 30.0f});
    compare(d);
}

// The P end: reached but not passed, then passed, which clears every target and slot.
TEST_F(PCurveWindow, PassingTheEnd) {
    Drive d{"P end",
            0,
            [] {
                p.pEndM = 1200.0;
                p.pStopTargetM = 1400.0;
                slotA(8) = {1300.0, 45, 0.0, 0.0};
            },
            {}};
    std::vector<double> odometers = sweep(1100.0, 1200.0, 2.9);
    for (double x : {1200.0, 1200.0, 1200.4, 1201.0, 1190.0}) odometers.push_back(x);
    for (double x : sweep(1190.0, 1260.0, 3.1)) odometers.push_back(x);
    for (double x : odometers) d.frames.push_back({x, underPattern});
    compare(d);
}

}  // namespace
}  // namespace corvane
