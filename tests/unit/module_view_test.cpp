// The module's view of its decisions, as corvane-sim reaches it: the built Corvane.so loaded
// through the platform's loader, its CorvaneSimHooks export, and the fields read from it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include "core/records.h"
#include "module_api.h"
#include "p/p_state.h"
#include "plugin/module_view_layout.h"
#include "test_files.h"
#include "view_fields.h"

namespace corvane::sim {
namespace {

using testing_files::TempDir;

double field(const ModuleView& view, const char* name) {
    const ViewField* f = findViewField(name);
    EXPECT_NE(f, nullptr) << name;
    return f != nullptr ? f->value(view) : NAN;
}

// The module loaded from a copy in a fresh folder (so from a fresh state), Ps on by default, or
// with the settings of INI.
struct Module {
    TempDir dir;
    LoadedModule module{nativeLoader};
    std::array<int32_t, hostArraySize> panel{};
    std::array<int32_t, hostArraySize> sound{};
    int32_t nowMs = 0;

    explicit Module(const char* ini = nullptr) {
        const std::string copy = dir.file("Corvane.so");
        std::filesystem::copy_file(CORVANE_MODULE_PATH, copy);
        if (ini != nullptr) testing_files::writeFile(dir.file("Corvane.ini"), ini);
        module.load(copy, copy);
        module.api().Load();
        module.api().SetVehicleSpec({8, 0, 2, 0, 0});
        module.api().Initialize(0);
        module.api().SetReverser(1);
    }
    HandleCommand frame(float speedKmh) {
        VehicleStateRecord state{};
        state.speed = speedKmh;
        state.time = nowMs;
        nowMs += 20;
        return module.api().Elapse(state, panel.data(), sound.data());
    }
};

TEST(ModuleView, TheLinuxModuleOffersItsView) {
    Module m;
    ASSERT_NE(m.module.view(), nullptr);
    EXPECT_EQ(m.module.view()->layout, moduleViewLayout());
}

// The layout identity covers every member's record, name, place and type: a build whose
// records differ in any of them, with every record's size the same, has another identity.
using ViewFields = decltype(moduleViewFieldLayouts());

ViewFieldLayout& member(ViewFields& fields, std::string_view name) {
    for (ViewFieldLayout& f : fields)
        if (f.name == name) return f;
    ADD_FAILURE() << name << " is not in the list";
    return fields[0];
}

TEST(ModuleView, ABuildWithItsRecordsLaidOutOtherwiseHasAnotherLayoutIdentity) {
    struct Change {
        const char* what;
        void (*apply)(ViewFields&);
    };
    const Change changes[] = {
        {"Ps's governing pattern and warning speed swapped",
         [](ViewFields& f) { std::swap(member(f, "psPatternKmh").offset, member(f, "psWarnKmh").offset); }},
        {"a member renamed", [](ViewFields& f) { member(f, "pZone").name = "pZoneKind"; }},
        {"a float where an int32_t was", [](ViewFields& f) { member(f, "snState").type = 1u << 16 | 4u; }},
        {"a member moved to another record", [](ViewFields& f) { member(f, "ebLamp").record = "SnState"; }},
    };
    const ViewFields built = moduleViewFieldLayouts();
    ASSERT_EQ(viewLayoutIdentity(built), moduleViewLayout());
    for (const Change& change : changes) {
        ViewFields fields = built;
        change.apply(fields);
        EXPECT_NE(viewLayoutIdentity(fields), moduleViewLayout()) << change.what;
    }
}

TEST(ModuleView, ShowsTheTargetABeaconArmsAndTheDecisionItBrings) {
    Module m;
    const ModuleView& view = *m.module.view();
    m.frame(90.0f);
    EXPECT_EQ(field(view, "ps.longTargetA"), 0.0);
    m.module.api().SetBeaconData({70, 0, 0.0f, 80});  // a Ps stop coil
    const double target = field(view, "ps.longTargetA");
    EXPECT_EQ(target, field(view, "odometer") + 655.0 - 10.0);

    // The long pattern governs and falls towards the target; the brake comes the frame the
    // train runs more than 1 km/h over it, as the pattern read in that frame says.
    int frames = 0;
    while (field(view, "ps.brake") == 0.0 && frames < 2000) {
        m.frame(90.0f);
        ++frames;
        EXPECT_EQ(field(view, "ps.pattern"), field(view, "ps.longPatternA"));
        EXPECT_EQ(field(view, "ps.active"), 1.0);
    }
    ASSERT_LT(frames, 2000);
    EXPECT_GT(90.0, field(view, "ps.pattern") + 1.0);
    EXPECT_LT(field(view, "ps.pattern"), 91.0);
    EXPECT_EQ(m.frame(90.0f).brake, 9);
}

// While the curves keep their form the frame works out only P's governing patterns and leaves
// each slot's own to be worked out when read: read through view(), a slot's pattern is this
// frame's, frame after frame.
TEST(ModuleView, ASlotsOwnPatternIsThisFramesWhenRead) {
    Module m("[DATA]\nPEnabled=1\n");
    m.frame(60.0f);
    m.module.api().SetBeaconData({9, 0, 0.0f, 400080});  // P limit 9a: 80 km/h from 400 m ahead
    double first = 0.0;
    for (int frame = 0; frame < 50; ++frame) {
        m.frame(60.0f);
        const ModuleView& view = *m.module.view();
        const double ahead = field(view, "p.slot9a.position") - field(view, "odometer");
        ASSERT_GT(ahead, 0.0);
        const double expected = std::sqrt(view.p->pDecel * 7.2 * ahead + 80.0 * 80.0);
        EXPECT_EQ(field(view, "p.slot9a.pattern"), expected) << "frame " << frame;
        if (frame == 0) first = expected;
    }
    EXPECT_LT(field(*m.module.view(), "p.slot9a.pattern"), first);  // the train moved towards it
}

TEST(ModuleView, AModuleWithoutTheExtraIsDrivenWithoutAView) {
    TempDir dir;
    const std::string copy = dir.file("SimStub.so");
    std::filesystem::copy_file(CORVANE_BINARY_DIR "/tests/scenarios/stub/SimStub.so", copy);
    LoadedModule module(nativeLoader);
    module.load(copy, copy);
    EXPECT_EQ(module.view(), nullptr);
}

TEST(ViewFields, EveryNameIsUniqueAndEveryTargetNamesItsFields) {
    std::set<std::string> names;
    for (const ViewField& f : viewFields()) EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_EQ(findViewField("ps.nothing"), nullptr);
    EXPECT_EQ(viewTargets().size(), 5u + 8u + 1u + 10u);
    for (const ViewTarget& t : viewTargets()) {
        ASSERT_NE(t.position, nullptr);
        EXPECT_EQ(t.position->kind, FieldKind::position) << t.position->name;
        ASSERT_NE(t.pattern, nullptr) << t.position->name;
        EXPECT_EQ(t.pattern->kind, FieldKind::speed) << t.pattern->name;
    }
}

TEST(ViewFields, AStateIsNamedAndANumberCarriesItsUnit) {
    EXPECT_EQ(findViewField("sn.state")->describe(2), "alarm");
    EXPECT_EQ(findViewField("p.zone")->describe(1), "P zone holding Sn reset");
    EXPECT_EQ(findViewField("ps.pattern")->describe(88.5), "88.5 km/h");
    EXPECT_EQ(findViewField("sn.state")->describe(7), "7");
}

}  // namespace
}  // namespace corvane::sim
