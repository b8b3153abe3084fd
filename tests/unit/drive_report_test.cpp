// The drive report's record of a run (sim/report): which systems an event line is about (the
// page's filters), where imposed braking starts and ends and what it gives as the cause, and
// the page's data surviving texts that would end its script early.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/cab_elements.h"
#include "module_api.h"
#include "report/drive_data.h"
#include "report/report_page.h"
#include "test_files.h"

namespace corvane::sim {
namespace {

TEST(DriveReport, EventLinesAreFiledUnderTheirSystems) {
    namespace S = EventSystems;
    const struct {
        const char* text;
        uint8_t systems;
    } cases[] = {
        {"Ps brake lamp on (panel 15 = 1)", S::ps},
        {"P bell plays once (sound 4 = 1)", S::p},
        {"Sn alarm lamp blinking (panel 1 switches between 1 and 0)", S::sn},
        {"EB alarm plays continuously (sound 3 = 0)", S::eb},
        {"at the end: Sn alarm lamp on (panel 1 = 1), blinking until 3.000 s or later", S::sn},
        {"beacon type 70 (Ps) signal 0 code 80 passed at 300.0 m", S::ps},
        {"beacon type 20 (P, Sn) signal 0 optional 5 passed at 10.0 m", S::p | S::sn},
        {"beacon type 99 (no system) signal 0 optional 0 sent at 0.0 m", S::other},
        {"driver: key 3 pressed", S::driver},
        {"brake command emergency notch 9 (driver at notch 0)", S::other},
        {"Pattern", S::other},  // a word that only starts like a system's name
        {"", S::other},
    };
    for (const auto& c : cases) EXPECT_EQ(eventSystems(c.text), c.systems) << c.text;
}

// A run of FRAMES frames 20 ms apart, the brake commanded from frame ONSET to frame RELEASE.
class Braked : public ::testing::Test {
protected:
    void SetUp() override {
        drive.setup(140.0, 60, SystemsOn{});
        drive.setBrakeNotches(8);
    }
    void frame(int32_t brake, int32_t driverBrake = 0) {
        const int32_t k = static_cast<int32_t>(drive.timeMs.size());
        const HandleCommand command{brake, 0, 1, 0};
        drive.frame(20 * k, 90.0f, 0.5 * k, command, driverBrake, panel, sound);
    }
    void line(const std::string& text) { drive.event({0, 0.0, 0.0}, text); }

    DriveData drive;
    int32_t panel[hostArraySize] = {};
    int32_t sound[hostArraySize] = {};
};

// A view that no longer stands for the module (the lock-step's copy answered otherwise) leaves
// every decision unknown from that frame on, not as it last stood.
TEST_F(Braked, DecisionsAreUnknownOnceTheViewIsLost) {
    testing_files::TempDir dir;
    const std::string copy = dir.file("Corvane.so");
    std::filesystem::copy_file(CORVANE_MODULE_PATH, copy);
    LoadedModule module{nativeLoader};
    module.load(copy, copy);
    module.api().Load();
    ASSERT_NE(module.view(), nullptr);
    const ModuleView& view = *module.view();
    const HandleCommand command{0, 0, 1, 0};
    drive.frame(0, 90.0f, 0.0, command, 0, panel, sound, &view);
    drive.frame(20, 90.0f, 0.5, command, 0, panel, sound, &view);
    drive.frame(40, 90.0f, 1.0, command, 0, panel, sound);
    ASSERT_FALSE(drive.decisions.empty());
    size_t changed = 0;
    for (const std::vector<ViewChange>& series : drive.decisions) {
        ASSERT_FALSE(series.empty());
        EXPECT_TRUE(std::isnan(series.back().value));
        changed += series.back().frame == 2 ? 1 : 0;
    }
    EXPECT_GT(changed, 0u);
}

TEST_F(Braked, TheCauseIsWhatTheSystemsSaidLastBeforeTheCommand) {
    frame(0);
    line("Ps pattern lamp on (panel 13 = 1)");
    frame(0);
    // The frame that decides lights the lamp; the command reaches the host a frame later.
    line("Ps brake lamp on (panel 15 = 1)");
    line("Ps brake sound plays once (sound 13 = 1)");
    frame(9);
    line("brake command emergency notch 9 (driver at notch 0)");
    frame(9);
    frame(9, 9);  // the driver's own emergency notch: no longer imposed
    frame(0);
    drive.finish();
    ASSERT_EQ(drive.interventions.size(), 1u);
    const DriveData::Intervention& in = drive.interventions[0];
    EXPECT_EQ(in.from, 2u);
    EXPECT_EQ(in.to, 4u);
    EXPECT_TRUE(in.emergency);
    EXPECT_EQ(in.cause,
              "Ps brake lamp on (panel 15 = 1); Ps brake sound plays once (sound 13 = 1) (at 90.0 km/h, 1.0 m)");
}

TEST_F(Braked, TheModulesReasonIsTheCauseWhenItGaveOne) {
    frame(0);
    frame(0);
    line("why: Ps emergency brake: 90.00 km/h is more than 1 km/h over the pattern 88.99 km/h");
    line("why: Ps approach warning: 90.00 km/h reached the warning speed 89.98 km/h");
    line("Ps brake lamp on (panel 15 = 1)");
    frame(9);
    drive.finish();
    ASSERT_EQ(drive.interventions.size(), 1u);
    EXPECT_EQ(drive.interventions[0].cause,
              "Ps emergency brake: 90.00 km/h is more than 1 km/h over the pattern 88.99 km/h (at 90.0 km/h, 1.0 m)");
}

TEST_F(Braked, ServiceAndEmergencyAreStretchesOfTheirOwn) {
    frame(0);
    frame(8);  // full service, above the driver's 0
    frame(8);
    frame(9);
    frame(4, 4);  // the driver's own notch
    drive.finish();
    ASSERT_EQ(drive.interventions.size(), 2u);
    EXPECT_FALSE(drive.interventions[0].emergency);
    EXPECT_EQ(drive.interventions[0].from, 1u);
    EXPECT_EQ(drive.interventions[0].to, 3u);
    EXPECT_TRUE(drive.interventions[1].emergency);
    EXPECT_EQ(drive.interventions[1].to, 4u);
    EXPECT_EQ(drive.interventions[1].cause, "no system said why (at 90.0 km/h, 1.5 m)");
}

// A drive that never ends: twenty minutes at one speed with nothing happening is warned of; the
// same with the speed changing now and then, or a short one, is not.
TEST_F(Braked, MostFramesAllAlikeAreWarnedOf) {
    const struct {
        int frames;
        int speedEvery;  // frames between changes of the speed; 0: never
        bool warned;
    } cases[] = {{60000, 0, true}, {60000, 1000, false}, {20000, 0, false}};
    for (const auto& c : cases) {
        DriveData run;
        run.setup(140.0, 60, SystemsOn{});
        for (int k = 0; k < c.frames; ++k) {
            const float v = c.speedEvery != 0 && (k / c.speedEvery) % 2 != 0 ? 80.0f : 90.0f;
            run.frame(20 * k, v, 0.5 * k, HandleCommand{0, 0, 1, 0}, 0, panel, sound);
        }
        run.finish();
        EXPECT_EQ(!run.alike.empty(), c.warned) << c.frames << " frames: " << run.alike;
        if (c.warned) {
            EXPECT_EQ(run.alike.rfind("frames 2 to 60000 (59999 of the run's 60000, 20.0 minutes", 0), 0u);
        }
    }
}

TEST_F(Braked, CabElementsAreKeptAsChanges) {
    frame(0);
    panel[PanelElement::psBrakeLamp] = 1;
    frame(0);
    frame(0);
    panel[PanelElement::psBrakeLamp] = 0;
    frame(0);
    const std::vector<FrameChange>& lamp = drive.panel[PanelElement::psBrakeLamp];
    ASSERT_EQ(lamp.size(), 3u);
    EXPECT_EQ(lamp[1].frame, 1u);
    EXPECT_EQ(lamp[1].value, 1);
    EXPECT_EQ(lamp[2].frame, 3u);
    EXPECT_EQ(drive.brake.size(), 1u);
}

TEST_F(Braked, NoTextEndsThePagesScriptEarly) {
    frame(0);
    line("driver: </script><script>alert(1)</script> \"quoted\" \\ back\tslash");
    drive.finish();
    const std::string data = reportData("a </script> title", {{"run", "", &drive}});
    EXPECT_EQ(data.find("</"), std::string::npos);
    EXPECT_NE(data.find("\\u003c/script>\\u003cscript>alert(1)\\u003c/script> \\\"quoted\\\" \\\\ back\\u0009slash"),
              std::string::npos);
    const std::string page = renderReport("a </script> title", {{"run", "", &drive}});
    EXPECT_NE(page.find("<title>a &lt;/script&gt; title</title>"), std::string::npos);
    // The frame's times as the first and the steps after it (none), the speed as base64:
    // 90.0f is 00 00 b4 42, "AAC0Qg==".
    EXPECT_NE(data.find("\"t0\":0,\"dt\":\"\""), std::string::npos);
    EXPECT_NE(data.find("\"v\":\"AAC0Qg==\""), std::string::npos);
}

}  // namespace
}  // namespace corvane::sim
