// Phase 1 of the frame: time, distance and the pair windows.
#include <gtest/gtest.h>

#include <cmath>

#include "core/basics.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps_state.h"

namespace corvane {
namespace {

// Unlike the other fixtures, no vehicle spec is set; only time, distance and the windows are
// exercised.
class FrameBasics : public ::testing::Test {
protected:
    void SetUp() override {
        resetModuleState();
        loadSettingsIntoState();
        initializeRun();
    }
};

// The first frame measures from clock 0: 36 km/h for 2000 ms is 0.01 km/s × 2 s = 20 m.
// psCodeDistanceM adds that step to the 30 that initializeRun leaves (see test 701), giving 50.
TEST_F(FrameBasics, FirstFrameMeasuresFromZero) {
    advanceTimeAndDistance(2000, 36.0f);
    EXPECT_EQ(basics.frameMs, 2000);
    EXPECT_DOUBLE_EQ(basics.odometer, 20.0);
    EXPECT_DOUBLE_EQ(ps.psCodeDistanceM, 50.0);
    EXPECT_EQ(basics.nowMs, 2000);
}

// A negative speed moves the odometer back by 10 m, but the speed is stored as its magnitude, 36.
TEST_F(FrameBasics, BackwardsLowersOdometerWithPositiveSpeed) {
    advanceTimeAndDistance(0, 0.0f);
    advanceTimeAndDistance(1000, -36.0f);
    EXPECT_DOUBLE_EQ(basics.odometer, -10.0);
    EXPECT_EQ(basics.speedKmh, 36.0f);
}

// The step is computed in float before widening to double, so the expected double is exact and
// EXPECT_EQ is used rather than a tolerance.
TEST_F(FrameBasics, DistanceStepIsSinglePrecision) {
    advanceTimeAndDistance(0, 0.0f);
    advanceTimeAndDistance(21, 80.3f);
    // (80.3f / 3600) * 21 in single precision, then widened.
    EXPECT_EQ(basics.odometer, 0.46841666102409363);
}

// A 5 m window overshot by an 8 m step reads -3 for exactly one frame, then becomes +0.0 on the
// next frame.
TEST_F(FrameBasics, WindowOvershotIsNegativeForOneFrame) {
    advanceTimeAndDistance(0, 0.0f);
    basics.snWindowBM = 5.0;
    advanceTimeAndDistance(1000, 28.8f);  // 8 m
    EXPECT_NEAR(basics.snWindowBM, -3.0, 1e-6);
    advanceTimeAndDistance(2000, 28.8f);
    EXPECT_EQ(basics.snWindowBM, 0.0);
}

// Moving back 10 m lengthens an open 10 m window to 20 m.
TEST_F(FrameBasics, ReversingLengthensAnOpenWindow) {
    advanceTimeAndDistance(0, 0.0f);
    basics.snWindowAM = 10.0;
    advanceTimeAndDistance(1000, -36.0f);
    EXPECT_DOUBLE_EQ(basics.snWindowAM, 20.0);
}

// Closed windows (+0.0) cost the frame one test; any other value of any one of them, -0.0
// included, takes the step: an open window shrinks, a negative one or -0.0 becomes +0.0.
TEST_F(FrameBasics, EachWindowAloneTakesTheStep) {
    double* windows[] = {&basics.snWindowAM, &basics.snWindowBM, &basics.snWindowCM};
    const struct { double before, after; } cases[] = {{-0.0, 0.0}, {-3.0, 0.0}, {5.0, -3.0}, {1e-300, -8.0}};
    for (int open = 0; open < 3; ++open) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "window " << open << " from " << c.before);
            // Resets state so each case starts with all three windows closed.
            SetUp();
            advanceTimeAndDistance(0, 0.0f);
            *windows[open] = c.before;
            advanceTimeAndDistance(1000, 28.8f);  // 8 m
            for (int i = 0; i < 3; ++i) {
                const double expected = i == open ? c.after : 0.0;
                EXPECT_NEAR(*windows[i], expected, 1e-6);
                // EXPECT_NEAR cannot tell -0.0 from +0.0; the sign bit check can, so it confirms
                // the -0.0 case ends as +0.0.
                EXPECT_EQ(std::signbit(*windows[i]), std::signbit(expected));
            }
        }
    }
}

// A clock that jumps back 1000 ms gives a negative frame time, so 36 km/h moves the odometer back
// 10 m.
TEST_F(FrameBasics, TimeJumpingBackMovesOdometerBack) {
    advanceTimeAndDistance(5000, 0.0f);
    advanceTimeAndDistance(4000, 36.0f);
    EXPECT_EQ(basics.frameMs, -1000);
    EXPECT_DOUBLE_EQ(basics.odometer, -10.0);
}

// INT32_MAX to INT32_MIN must count as a 1 ms step, so the difference is taken with wraparound
// rather than as a signed overflow.
TEST_F(FrameBasics, ClockWrapsWithoutOverflow) {
    advanceTimeAndDistance(INT32_MAX, 0.0f);
    advanceTimeAndDistance(INT32_MIN, 0.0f);
    EXPECT_EQ(basics.frameMs, 1);
}

// initializeRun keeps nowMs, so the next frame at 4000 is measured as 1000 ms. It resets the
// odometer to 0 and psCodeDistanceM to 30.
TEST_F(FrameBasics, InitializeKeepsClockAndResetsDistance) {
    advanceTimeAndDistance(3000, 36.0f);
    initializeRun();
    EXPECT_EQ(basics.nowMs, 3000);
    EXPECT_EQ(basics.odometer, 0.0);
    EXPECT_EQ(ps.psCodeDistanceM, 30.0);
    advanceTimeAndDistance(4000, 36.0f);
    EXPECT_EQ(basics.frameMs, 1000);
}

}  // namespace
}  // namespace corvane
