// The check that holds corvane-bench's floor kernel to the module refuses a kernel that does
// not compute the frame: one that only returns the command, one that stops computing after its
// first frame, and one with a single result one step off in a single frame. The floor kernel
// itself passes, and its shortcut for the Ps curves gives what working every curve out gives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "core/cab_elements.h"
#include "core/sound_command.h"
#include "floor_check.h"
#include "module_host.h"

namespace corvane::bench {
namespace {

class FloorCheck : public ::testing::Test {
protected:
    FloorCheck()
        : module_(sim::nativeLoader, CORVANE_MODULE_PATH, everySystemIni),
          linked_(sim::linkedLoader, CORVANE_MODULE_PATH, everySystemIni) {}
    void SetUp() override {
        ASSERT_TRUE(module_.loaded()) << module_.error();
        ASSERT_TRUE(linked_.loaded()) << linked_.error();
        module_.entries().Load();
        linked_.entries().Load();
    }
    std::string check(const KernelUnderCheck& kernel, long frames) {
        return checkKernel(module_.entries(), linked_.entries(), kernel, frames);
    }

    ModuleCopy module_;
    ModuleCopy linked_;
};

// Every last-frame speed of an arming comes once in this many armings.
constexpr long everyEnding = 7L * framesPerArming;

TEST_F(FloorCheck, PassesTheFloorKernelThroughEveryEndingOfAnArming) {
    EXPECT_EQ(check(floorKernelUnderCheck(), everyEnding), "");
    floorKernel().alwaysExactPs(true);
    EXPECT_EQ(check(floorKernelUnderCheck(), everyEnding), "");
    floorKernel().alwaysExactPs(false);
}

// The faulty kernels: the floor kernel's results, spoilt as the test's fault says.
enum class Fault {
    commandOnly,
    firstFrameOnly,
    speedBar,
    limitBar,
    psWarnChime,
    pApproachSpeed,
    psWarning,
    ebDeadline
};
Fault fault;
constexpr long faultyFrame = 1500;  // of the check, in its second arming
long frames, framesSinceStart;
HandleCommand startCommand;
std::array<int32_t, hostArraySize> firstPanel, firstSound;
FloorDecisions firstDecisions, spoilt;

void faultyStart(const FloorScene& scene) {
    floorKernel().start(scene);
    startCommand = scene.command;
    spoilt = {};
}

HandleCommand faultyElapse(VehicleStateRecord state, int32_t* panel, int32_t* sound) {
    ++frames;
    ++framesSinceStart;
    if (fault == Fault::commandOnly) return startCommand;
    const bool firstFrame = floorKernel().leftSteadyFrame() == 0 && framesSinceStart == 1;
    if (fault == Fault::firstFrameOnly && !firstFrame) {
        std::copy(firstPanel.begin(), firstPanel.end(), panel);
        std::copy(firstSound.begin(), firstSound.end(), sound);
        spoilt = firstDecisions;
        return startCommand;
    }
    const HandleCommand command = floorKernel().frame(state, panel, sound);
    spoilt = floorKernel().decisions();
    if (firstFrame) {
        std::copy(panel, panel + hostArraySize, firstPanel.begin());
        std::copy(sound, sound + hostArraySize, firstSound.begin());
        firstDecisions = spoilt;
    }
    if (frames != faultyFrame) return command;
    switch (fault) {
        case Fault::speedBar: panel[PanelElement::speedBar] += 1; break;
        case Fault::limitBar: panel[PanelElement::limitBar] -= 1; break;
        case Fault::psWarnChime: {
            int32_t& chime = sound[SoundElement::psWarnChime];
            chime = chime == SoundCommand::once ? SoundCommand::unchanged : SoundCommand::once;
            break;
        }
        case Fault::pApproachSpeed: spoilt.pApproachKmh = std::nextafter(spoilt.pApproachKmh, 1000.0); break;
        case Fault::psWarning: spoilt.psApproachWarn = 1 - spoilt.psApproachWarn; break;
        case Fault::ebDeadline: spoilt.ebDeadlineMs += 1; break;
        default: break;
    }
    return command;
}

KernelUnderCheck faultyKernel(Fault f) {
    fault = f;
    frames = 0;
    return {faultyElapse,
            [](const FloorScene& scene) {
                faultyStart(scene);
                framesSinceStart = 0;
            },
            [] { return spoilt; }, [] { return floorKernel().leftSteadyFrame(); }};
}

TEST_F(FloorCheck, RefusesAKernelThatDoesNotComputeTheFrame) {
    const struct {
        Fault fault;
        const char* refusal;  // the start of the check's answer
    } cases[] = {
        {Fault::commandOnly, "frame 1 "},  {Fault::firstFrameOnly, "frame 2 "}, {Fault::speedBar, "frame 1500 "},
        {Fault::limitBar, "frame 1500 "},  {Fault::psWarnChime, "frame 1500 "}, {Fault::pApproachSpeed, "frame 1500 "},
        {Fault::psWarning, "frame 1500 "}, {Fault::ebDeadline, "frame 1500 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        const std::string refusal = check(faultyKernel(c.fault), 2 * framesPerArming);
        EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    }
}

// With a stop target brought close, its curve falls through the flat speeds of the creep zone:
// the bound hands those frames to the exact curves, and the results are those of the exact
// curves in every frame.
TEST_F(FloorCheck, PsBoundGivesTheExactCurvesNearTheFlatSpeeds) {
    Host host;
    host.entries = &linked_.entries();
    armWorstCase(host);
    FloorScene scene;
    ASSERT_EQ(captureFloorScene(scene), "");
    scene.psStopTarget[0] = scene.odometer + 25.0;
    FloorKernel fast, exact;
    fast.start(scene);
    exact.start(scene);
    exact.alwaysExactPs(true);
    std::array<int32_t, hostArraySize> panel{}, sound{};
    VehicleStateRecord state{};
    double lowest = 15.0;
    for (long frame = 0; frame < 2000; ++frame) {
        state.time = scene.nowMs + static_cast<int32_t>((frame + 1) * frameStepMs);
        state.speed = worstCaseSpeedKmh(frame);
        fast.frame(state, panel.data(), sound.data());
        exact.frame(state, panel.data(), sound.data());
        ASSERT_EQ(fast.decisions().psPatternKmh, exact.decisions().psPatternKmh) << "frame " << frame;
        ASSERT_EQ(fast.decisions().psWarnKmh, exact.decisions().psWarnKmh) << "frame " << frame;
        if (exact.decisions().psPatternKmh < lowest) lowest = exact.decisions().psPatternKmh;
    }
    EXPECT_LT(lowest, 15.0);  // the curve came to govern
    EXPECT_GT(fast.exactPsFrames(), 0);
    EXPECT_LT(fast.exactPsFrames(), 2000);
}

}  // namespace
}  // namespace corvane::bench
