// What a host may send that no train does: speeds that are not numbers or overflow the
// distance step, clock jumps. The protections stay on for the rest of the run.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "core/basics.h"
#include "core/records.h"
#include "plugin/beacons.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps_state.h"

namespace corvane {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

class HostileHost : public ::testing::Test {
protected:
    void SetUp() override {
        resetModuleState();
        loadSettingsIntoState();  // Ps on, the rest off
        setVehicleSpec({8, 0, 2, 0, 0});
        initializeRun();
        doorClose();
        setReverser(1);
    }

    HandleCommand frame(int32_t time, float speed) {
        VehicleStateRecord state{};
        state.time = time;
        state.speed = speed;
        return runFrame(state, panel.data(), sound.data());
    }

    std::array<int32_t, hostArraySize> panel{}, sound{};
};

// Each case ran the odometer into infinity or NaN, where it stayed until Initialize.
TEST_F(HostileHost, StepThatIsNotFiniteMovesNothing) {
    struct Frame {
        int32_t time;
        float speed;
    };
    const std::vector<std::vector<Frame>> cases = {
        {{0, FLT_MAX}, {65000, FLT_MAX}, {60000, FLT_MAX}},  // overflow to +inf, then to -inf: NaN
        {{0, 50.0f}, {20, nan}},
        {{0, 50.0f}, {20, inf}, {40, -inf}},
        {{0, 50.0f}, {0, inf}},  // infinite speed for no time
    };
    for (const auto& frames : cases) {
        SetUp();
        for (const Frame& f : frames) frame(f.time, f.speed);
        EXPECT_TRUE(std::isfinite(basics.odometer)) << basics.odometer;
        EXPECT_TRUE(std::isfinite(ps.psCodeDistanceM)) << ps.psCodeDistanceM;
    }
}

TEST_F(HostileHost, StopCoilStillBrakesAfterAnOverflowingSpeed) {
    frame(0, FLT_MAX);
    frame(65000, FLT_MAX);
    frame(60000, FLT_MAX);
    frame(60020, 90.0f);
    const double before = basics.odometer;
    setBeaconData({70, 0, 0.0f, 80});  // long target 645 m ahead
    EXPECT_EQ(ps.psLongTargetAM, before + 645.0);

    int32_t time = 60020;
    HandleCommand command{};
    for (int i = 0; i < 2000 && command.brake != controls.emergencyNotch; ++i) command = frame(time += 100, 110.0f);
    EXPECT_EQ(command.brake, 9);
    EXPECT_LT(basics.odometer, before + 645.0);
}

}  // namespace
}  // namespace corvane
