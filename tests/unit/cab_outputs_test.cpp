// The cab output phase: which panel and sound elements are written under which condition,
// the speed and limit bars, the status flags and the one-shot sound commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cab/cab.h"
#include "cab/cab_state.h"
#include "cab/output_steps.h"
#include "core/basics.h"
#include "core/records.h"
#include "core/status_flags.h"
#include "eb/eb.h"
#include "eb/eb_state.h"
#include "p/p.h"
#include "p/p_state.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn_state.h"

namespace corvane {
namespace {

// No element the module writes can take this value, so an element still holding it was not
// written; being negative it sets no status flag when read back.
constexpr int32_t untouched = -7;

// Fixture that runs the output phase on two host arrays prefilled with the untouched marker, so a
// test can tell which elements a frame wrote by finding those no longer holding -7. The
// table-driven tests call SetUp again for each case, so each case starts from this state.
class CabOutputs : public ::testing::Test {
protected:
    int32_t panel[hostArraySize];
    int32_t sound[hostArraySize];

    // The settings are set before loadSettingsIntoState because that call copies them into the
    // module state. initializeRun then starts a run from the loaded state, with Ps and P off.
    void SetUp() override {
        resetModuleState();
        settings.PsEnabled = 0;
        settings.PEnabled = 0;
        loadSettingsIntoState();
        setVehicleSpec({8, 0, 4, 0, 0});
        initializeRun();
        std::fill(std::begin(panel), std::end(panel), untouched);
        std::fill(std::begin(sound), std::end(sound), untouched);
        // The elements read back hold what a host without other components holds.
        std::fill(panel + 52, panel + 72, 0);
        // Sound 24 is the status word and sound 23 an element the status limit reads. Zeroing
        // both, with panel 52 to 71, gives the status interface no input.
        sound[23] = sound[24] = 0;
    }

    // Switches systems on after Load, as Load would have copied them.
    void enable(int32_t pEnabled, int32_t psEnabled) {
        settings.PEnabled = basics.pEnabled = pEnabled;
        settings.PsEnabled = basics.psEnabled = psEnabled;
    }

    // ebUpdate runs before writeOutputs so the EB lamp and sound it copies are current. pDropBrake
    // runs only when writeOutputs returns true. The flag 53 tests check p.pBrake after this call.
    void write() {
        ebUpdate();
        if (writeOutputs(panel, sound)) pDropBrake();
    }

    // Collects the indices whose value is no longer -7. A write of exactly -7 would be missed,
    // which the untouched constant's comment rules out.
    static std::set<int> written(const int32_t* array) {
        std::set<int> indices;
        for (int i = 0; i < hostArraySize; ++i) {
            if (array[i] != untouched) indices.insert(i);
        }
        return indices;
    }
};

// ---- Which elements are written -------------------------------------------------------

struct WriteCase {
    const char* name;
    int32_t pEnabled, psEnabled, ebEnabled, atcDisplay, west;
    uint8_t pWestOn, atcFlag53;
    std::set<int> panelAdded, soundAdded;
};

// Each case lists only what its settings add to the elements written in every frame. The cases
// expect the following. Ps is written for any nonzero PsEnabled, 2 included. EB is written only
// for the value 1. P's sounds depend on pWest and pWestOn: West 2 with pWestOn writes sound 2 and
// 23 instead of 4, 6 and 7, and West 3 ignores pWestOn. Flag 53 keeps P's lamps but drops all its
// sounds. Any nonzero ATCdisplay, negative too, mirrors the flags into panel 52 to 71.
TEST_F(CabOutputs, EachGroupWritesOnlyItsElementsUnderItsCondition) {
    const std::set<int> basePanel{0, 1, 18, 19};
    const std::set<int> baseSound{0, 1, 8, 20, 21, 22};
    const std::set<int> pLamps{2, 3, 4, 5, 6};
    const WriteCase cases[] = {
        {"nothing enabled", 0, 0, 0, 0, 0, 0, 0, {}, {}},
        {"Ps", 0, 1, 0, 0, 0, 0, 0, {11, 12, 13, 14, 15}, {10, 11, 12, 13}},
        {"Ps value 2", 0, 2, 0, 0, 0, 0, 0, {11, 12, 13, 14, 15}, {10, 11, 12, 13}},
        {"EB", 0, 0, 1, 0, 0, 0, 0, {10}, {3}},
        {"EB value 2", 0, 0, 2, 0, 0, 0, 0, {}, {}},
        {"P, West 0", 1, 0, 0, 0, 0, 0, 0, pLamps, {4, 6, 7}},
        {"P, West 1", 2, 0, 0, 0, 1, 0, 0, pLamps, {2, 23, 4, 6, 7}},
        {"P, West 2 with pWestOn", 1, 0, 0, 0, 2, 1, 0, pLamps, {2, 23}},
        {"P, West 2 without pWestOn", 1, 0, 0, 0, 2, 0, 0, pLamps, {4, 6, 7}},
        {"P, West 3 with pWestOn", 1, 0, 0, 0, 3, 1, 0, pLamps, {4, 6, 7}},
        {"P held by atcFlag53", 1, 0, 0, 0, 1, 0, 1, pLamps, {}},
        {"mirror", 0, 0, 0, 1, 0, 0, 0, {52, 53, 54, 57, 58, 59, 70, 71}, {}},
        {"mirror, negative ATCdisplay", 0, 0, 0, -1, 0, 0, 0, {52, 53, 54, 57, 58, 59, 70, 71}, {}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        enable(c.pEnabled, c.psEnabled);
        basics.ebEnabled = c.ebEnabled;
        cab.atcDisplay = c.atcDisplay;
        p.pWest = c.west;
        p.pWestOn = c.pWestOn;
        statusFlags.atcFlag53 = c.atcFlag53;
        // Unlike SetUp, this also marks panel 52 to 71 and sound 23 and 24 as untouched. The
        // mirror's writes to them then show up, and -7, being negative, sets no flag when read
        // back.
        std::fill(std::begin(panel), std::end(panel), untouched);
        std::fill(std::begin(sound), std::end(sound), untouched);
        write();
        std::set<int> panelExpected = basePanel, soundExpected = baseSound;
        panelExpected.insert(c.panelAdded.begin(), c.panelAdded.end());
        soundExpected.insert(c.soundAdded.begin(), c.soundAdded.end());
        EXPECT_EQ(written(panel), panelExpected);
        EXPECT_EQ(written(sound), soundExpected);  // sound 24 never among them
    }
}

// Sound 24 belongs to the host. With every group enabled and the mirror on, a frame must leave any
// value there, negatives and INT32_MAX included. resetOneShotSounds runs between frames as it
// would in a run.
TEST_F(CabOutputs, StatusWordElementIsNeverWritten) {
    enable(2, 1);
    basics.ebEnabled = 1;
    cab.atcDisplay = 1;
    p.pWest = 1;
    for (int32_t word : {0, 10, 1111111, -1, INT32_MAX}) {
        sound[24] = word;
        write();
        resetOneShotSounds();
        EXPECT_EQ(sound[24], word);
    }
}

// Each element is expected to carry its system's variable unchanged: 0, 1, 2 and -10000 alike.
// p.pBrake is checked afterwards to stay 2, so with flag 53 clear the output phase leaves the P
// brake alone.
TEST_F(CabOutputs, ElementsCopyTheirSystemsVariables) {
    enable(1, 1);
    basics.ebEnabled = 1;
    sn.snNormalLamp = 1;
    sn.snAlarmLamp = 1;
    sn.snAlarmSound = 0;
    sn.snResetWaitSound = -10000;
    sn.snConfirmSound = 1;
    sn.snToneASound = 2;
    sn.snToneBSound = 1;
    ps.psOn1 = ps.psOn2 = 1;
    ps.psPatternActive = 1;
    ps.psApproachWarn = 0;
    ps.psBrake = 1;
    ps.psPatternSound = 1;
    ps.psWarnSound = 2;
    ps.psClearSound = 0;
    ps.psBrakeSound = -10000;
    p.pApproachOn = 1;
    p.pOverrideOn = 0;
    p.pBrake = 2;
    p.pActive = 1;
    p.pBellSound = 1;
    p.pEmergencySound = 2;
    p.pOverrideSound = 0;
    write();
    EXPECT_EQ(panel[0], 1);
    EXPECT_EQ(panel[1], 1);
    EXPECT_EQ(sound[0], 0);
    EXPECT_EQ(sound[1], -10000);
    EXPECT_EQ(sound[20], 1);
    EXPECT_EQ(sound[21], 2);
    EXPECT_EQ(sound[22], 1);
    EXPECT_EQ(panel[10], eb.ebLamp);
    EXPECT_EQ(sound[3], eb.ebSound);
    const int32_t pLamps[] = {panel[2], panel[3], panel[4], panel[5], panel[6]};
    EXPECT_EQ(std::vector<int32_t>(std::begin(pLamps), std::end(pLamps)), (std::vector<int32_t>{1, 1, 0, 1, 1}));
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_EQ(sound[4], 1);
    EXPECT_EQ(sound[6], 2);
    EXPECT_EQ(sound[7], 0);
    const int32_t psLamps[] = {panel[11], panel[12], panel[13], panel[14], panel[15]};
    EXPECT_EQ(std::vector<int32_t>(std::begin(psLamps), std::end(psLamps)), (std::vector<int32_t>{1, 1, 1, 0, 1}));
    EXPECT_EQ(sound[10], 1);
    EXPECT_EQ(sound[11], 2);
    EXPECT_EQ(sound[12], 0);
    EXPECT_EQ(sound[13], -10000);
}

// ---- atcFlag53 and the P group --------------------------------------------------------

TEST_F(CabOutputs, StatusWordTenHoldsPFromTheNextFrame) {
    // Three frames trace flag 53. In the first, the tens digit of the word sets the flag, but the
    // P group is still written from the previous frame's clear flag. In the second, the held flag
    // writes the P lamps as 0, drops p.pBrake to 0 and leaves the chimes and emergency sound
    // unwritten. In the third, the word is 0 and the flag clears, but the P lamps come back only
    // in the fourth.
    enable(1, 0);
    p.pApproachOn = p.pActive = 1;
    p.pBrake = 1;
    p.pBellSound = 1;
    sound[24] = 10;
    write();  // the P group still sees the previous frame's flag
    EXPECT_EQ(statusFlags.atcFlag53, 1);
    EXPECT_EQ(panel[2], 1);
    EXPECT_EQ(panel[5], 1);
    EXPECT_EQ(sound[4], 1);
    EXPECT_EQ(p.pBrake, 1);

    // Refilling puts sound 24 back to -7, so the word is set again on the next line. The panel is
    // not refilled, so panel 2 to 6 are checked for the value 0, not for being written.
    std::fill(std::begin(sound), std::end(sound), untouched);
    sound[24] = 10;
    write();
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(panel[i], 0) << "panel " << i;
    EXPECT_EQ(p.pBrake, 0);
    EXPECT_EQ(sound[4], 2);  // the bell's start of the previous frame settles
    for (int i : {2, 6, 7, 23}) EXPECT_EQ(sound[i], untouched) << "sound " << i;

    sound[24] = 0;
    write();  // the word cleared: the flag goes, the P group comes back one frame later
    EXPECT_EQ(statusFlags.atcFlag53, 0);
    EXPECT_EQ(panel[2], 0);
    write();
    EXPECT_EQ(panel[2], 1);
}

// Flag 53 is set directly while P is disabled. writeOutputs then neither drops p.pBrake nor writes
// the P lamps.
TEST_F(CabOutputs, HeldFlagLeavesPBrakeAloneWhenPIsOff) {
    statusFlags.atcFlag53 = 1;
    p.pBrake = 2;
    write();
    EXPECT_EQ(p.pBrake, 2);
    EXPECT_EQ(panel[2], untouched);
}

// ---- Bars -----------------------------------------------------------------------------

struct BarCase {
    const char* name;
    int32_t pEnabled, psEnabled, atcDisplay;
    int32_t psCutOut, pOverrideOn;
    float speedKmh;
    double psPatternKmh, pPatternKmh;
    int32_t speedBar, limitBar;
};

// With the default scale of a full bar of 60 at 140 km/h, each bar truncates 60 × km/h / 140. For
// example, 70 km/h gives 30, a Ps pattern of 120 gives 51.43, so 51, and 95 gives 40. The speed
// bar is not clamped (150 km/h gives 64), while the limit bar stops at 60 (200 would give 85.7).
// The limit takes the lower pattern, so min(50, 80) gives 21. An overridden P with Ps off shows a
// full bar, and Sn alone shows 0.
TEST_F(CabOutputs, SpeedAndLimitBars) {
    const BarCase cases[] = {
        {"Ps, 70 km/h", 0, 1, 0, 0, 0, 70.0f, 120.0, 0.0, 30, 51},
        {"Ps, 150 km/h: speed bar not clamped", 0, 1, 0, 0, 0, 150.0f, 120.0, 0.0, 64, 51},
        {"Ps only, pattern 95", 0, 1, 0, 0, 0, 0.0f, 95.0, 0.0, 0, 40},
        {"P pattern 45 under Ps 120", 1, 1, 0, 0, 0, 0.0f, 120.0, 45.0, 0, 19},
        {"P pattern above Ps pattern", 1, 1, 0, 0, 0, 0.0f, 50.0, 80.0, 0, 21},
        {"P only", 2, 0, 0, 0, 0, 30.0f, 120.0, 45.0, 12, 19},
        {"Sn only", 0, 0, 0, 0, 0, 80.0f, 120.0, 45.0, 0, 0},
        {"P overridden, Ps off", 1, 0, 0, 0, 1, 80.0f, 0.0, 45.0, 0, 60},
        {"P overridden, Ps on", 1, 1, 0, 0, 1, 80.0f, 70.0, 45.0, 34, 30},
        {"Ps cut out, P off", 0, 1, 0, 1, 0, 80.0f, 70.0, 0.0, 0, 60},
        {"limit bar capped at a full bar", 0, 1, 0, 0, 0, 0.0f, 200.0, 0.0, 0, 60},
        {"speed bar product in single precision", 0, 1, 0, 0, 0, 37.33333206176758f, 200.0, 0.0, 16, 60},
        {"limit bar in double precision", 0, 1, 0, 0, 0, 0.0f, 37.33333206176758, 0.0, 0, 15},
        {"status limit: PsMaxspeed 120", 0, 1, 1, 0, 0, 0.0f, 120.0, 0.0, 0, 51},
        {"status limit overruled by a lower Ps pattern", 0, 1, 1, 0, 0, 0.0f, 95.0, 0.0, 0, 40},
        {"status limit with nothing enabled", 0, 0, 1, 0, 0, 50.0f, 0.0, 0.0, 0, 51},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        enable(c.pEnabled, c.psEnabled);
        cab.atcDisplay = c.atcDisplay;
        ps.psCutOut = c.psCutOut;
        p.pOverrideOn = c.pOverrideOn;
        // speedKmh is a float, and the speed bar's product stays in single precision. 60 ×
        // 37.333332 rounds to 2240 there, and 2240 / 140 gives 16. The same value as a double
        // pattern gives 2239.99992 / 140 = 15.99, hence the limit bar of 15.
        basics.speedKmh = c.speedKmh;
        ps.psPatternKmh = c.psPatternKmh;
        p.pPatternKmh = c.pPatternKmh;
        write();
        EXPECT_EQ(panel[18], c.speedBar);
        EXPECT_EQ(panel[19], c.limitBar);
    }
}

// With ATCdisplay 1, setting read-back panel 52 and 53 shows the 70 km/h speed bar as 30. With
// ATCdisplay 0 and Ps and P off, the same elements leave it at 0.
TEST_F(CabOutputs, SpeedBarShownByTheReadBackFlags) {
    cab.atcDisplay = 1;
    basics.speedKmh = 70.0f;
    panel[52] = 1;
    panel[53] = 1;
    write();
    EXPECT_EQ(panel[18], 30);

    SetUp();
    cab.atcDisplay = 0;
    basics.speedKmh = 70.0f;
    panel[52] = panel[53] = 1;
    write();
    EXPECT_EQ(panel[18], 0);
}

// With a loaded scale of 100 at 200 km/h, the speed bar is 100 × 150 / 200 = 75 and the limit bar
// 100 × 90 / 200 = 45.
TEST_F(CabOutputs, BarsUseTheLoadedScale) {
    resetModuleState();
    settings.BarFullGauge = 200.0;
    settings.BarFullNumber = 100;
    loadSettingsIntoState();
    initializeRun();
    basics.speedKmh = 150.0f;
    ps.psPatternKmh = 90.0;
    write();
    EXPECT_EQ(panel[18], 75);
    EXPECT_EQ(panel[19], 45);
}

TEST_F(CabOutputs, BarsBeforeLoadAreEmpty) {
    // A host that runs a frame before Load: the status interface already works (its setting is
    // read with the INI files) and shows both bars, but there is no scale yet.
    resetModuleState();
    cab.atcDisplay = 1;
    basics.speedKmh = 50.0f;
    panel[52] = panel[53] = 1;  // shows the speed bar
    write();
    EXPECT_EQ(panel[18], 0);
    EXPECT_EQ(panel[19], 0);

    // Likewise with a scale of 0 and a full bar at its default: only a positive gauge scales.
    for (double gauge : {0.0, -140.0, std::numeric_limits<double>::quiet_NaN()}) {
        cab.barFullGauge = gauge;
        cab.barFullNumber = 60;
        write();
        EXPECT_EQ(panel[18], 0) << gauge;
        EXPECT_EQ(panel[19], 0) << gauge;
    }
}

// ---- Status flags ---------------------------------------------------------------------

struct Flags {
    // One field per flag, so a failing comparison prints all eight through PrintTo, which gtest
    // finds by argument-dependent lookup in this namespace. The defaulted == compares every field.
    int f52, f53, f54, f57, f58, f59, f70, f71;
    bool operator==(const Flags&) const = default;
};

void PrintTo(const Flags& f, std::ostream* os) {
    *os << "52:" << f.f52 << " 53:" << f.f53 << " 54:" << f.f54 << " 57:" << f.f57 << " 58:" << f.f58 << " 59:" << f.f59
        << " 70:" << f.f70 << " 71:" << f.f71;
}

// Reads the eight flags in the order of Flags' fields and PrintTo's labels.
Flags currentFlags() {
    return {statusFlags.atcFlag52, statusFlags.atcFlag53, statusFlags.atcFlag54, statusFlags.atcFlag57,
            statusFlags.atcFlag58, statusFlags.atcFlag59, statusFlags.atcFlag70, statusFlags.atcFlag71};
}

struct FlagCase {
    const char* name;
    int32_t word;
    std::vector<std::pair<int, int32_t>> panelIn;
    Flags expected;
};

// The word's decimal digits, counted from the units, map to flags 52, 53, 57, 58, 59, 70 and 71;
// flag 54 has no digit. A hundreds digit suppresses 58, a hundred-thousands digit suppresses 71,
// and 71 needs a millions digit of exactly 1. Traced for INT32_MAX (digits 7, 4, 6, 3, 8, 4, 7
// from the units): 52, 53, 57, 59 and 70 are set, and 58 and 71 are not.
TEST_F(CabOutputs, StatusFlagsFromWordAndReadBack) {
    const FlagCase cases[] = {
        {"nothing", 0, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"units digit", 1, {}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"tens digit", 10, {}, {0, 1, 0, 0, 0, 0, 0, 0}},
        {"hundreds digit", 100, {}, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"thousands digit", 1000, {}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"hundreds wins over thousands", 1100, {}, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"ten-thousands digit", 10000, {}, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"hundred-thousands digit", 100000, {}, {0, 0, 0, 0, 0, 0, 1, 0}},
        {"millions digit 1", 1000000, {}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"millions digit 2", 2000000, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"millions digit 1 under the hundred-thousands", 1100000, {}, {0, 0, 0, 0, 0, 0, 1, 0}},
        {"ten-millions digit counts nothing", 10000000, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"largest word", INT32_MAX, {}, {1, 1, 0, 1, 0, 1, 1, 0}},  // 2147483647
        {"negative word", -1111111, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"most negative word", INT32_MIN, {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"panel 52", 0, {{52, 1}}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"panel 53", 0, {{53, 3}}, {0, 1, 0, 0, 0, 0, 0, 0}},
        {"panel 59 sets 53, not 59", 0, {{59, 1}}, {0, 1, 0, 0, 0, 0, 0, 0}},
        {"panel 54 with panel 71 at 2", 0, {{54, 1}, {71, 2}}, {0, 0, 1, 0, 0, 0, 0, 0}},
        {"panel 54 alone", 0, {{54, 1}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"panel 57", 0, {{57, 1}}, {0, 0, 0, 1, 0, 0, 0, 0}},
        {"panel 58", 0, {{58, 1}}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"panel 70 wins over panel 71", 0, {{70, 1}, {71, 1}}, {0, 0, 0, 0, 0, 0, 1, 0}},
        {"panel 71 at 1", 0, {{71, 1}}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"negative panel values", 0, {{52, -1}, {53, -1}, {57, -1}, {70, -1}}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // On the read-back side, any positive panel 52, 53, 57, 58 or 70 sets its flag. Panel 59 sets
    // 53, not 59. Panel 54 counts only with panel 71 at 2, panel 71 counts at 1 unless 70 is set,
    // and negative values set nothing.
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sound[24] = c.word;
        for (auto [index, value] : c.panelIn) panel[index] = value;
        write();
        EXPECT_EQ(currentFlags(), c.expected);
    }
}

// With the mirror on, the flags written to the panel are the next frame's read-back. A flag the
// word set once therefore persists after the word clears, until something outside clears its panel
// element. Flag 70 also writes panel 71 as 0.
TEST_F(CabOutputs, MirroredFlagsHoldThemselvesUntilClearedOutside) {
    cab.atcDisplay = 1;
    sound[24] = 100001;  // 52 and 70
    write();
    EXPECT_EQ(panel[52], 1);
    EXPECT_EQ(panel[70], 1);
    EXPECT_EQ(panel[71], 0);
    sound[24] = 0;
    write();
    EXPECT_EQ(currentFlags(), (Flags{1, 0, 0, 0, 0, 0, 1, 0}));
    panel[52] = 0;
    write();
    EXPECT_EQ(statusFlags.atcFlag52, 0);
    EXPECT_EQ(statusFlags.atcFlag70, 1);
}

// Flag 59 comes only from the word. Its mirrored panel 59 is read back in the next frame, where
// panel 59 raises 53, and that frame then writes panel 59 as 0.
TEST_F(CabOutputs, FlagFiftyNineFollowsTheWordAndRaisesFiftyThreeNextFrame) {
    cab.atcDisplay = 1;
    sound[24] = 10000;
    write();
    EXPECT_EQ(panel[59], 1);
    EXPECT_EQ(statusFlags.atcFlag53, 0);
    sound[24] = 0;
    write();
    EXPECT_EQ(statusFlags.atcFlag59, 0);
    EXPECT_EQ(statusFlags.atcFlag53, 1);  // from the mirrored panel 59 of the previous frame
    EXPECT_EQ(panel[59], 0);
}

// Panel 54 with panel 71 at 2 is what sets flag 54. The mirror writes 54 as 1 and keeps 71 at 2,
// which reproduces the pair in the next frame.
TEST_F(CabOutputs, PanelSeventyOneShowsTwoForFlagFiftyFour) {
    cab.atcDisplay = 1;
    panel[71] = 2;
    panel[54] = 1;
    write();
    EXPECT_EQ(statusFlags.atcFlag54, 1);
    EXPECT_EQ(panel[54], 1);
    EXPECT_EQ(panel[71], 2);
    write();
    EXPECT_EQ(statusFlags.atcFlag54, 1);  // holds itself through the mirror
}

// With every input 0 the status interface takes a short path; any one input set takes the
// full reading. Either way the flags, the limit and both arrays are what the full reading
// leaves, whatever ATCdisplay is and whatever the elements read only beside an input hold.
TEST_F(CabOutputs, QuietStatusInputsGiveWhatTheFullReadingGives) {
    // Every input, then the elements read only beside an input: these leave the inputs quiet.
    struct Element {
        bool sound;
        int index;
        bool input;
    };
    // The inputs are panel 52 to 59, 61, 62, 67, 70 and 71 and sound 24. Panel 60 is read for the
    // limit only under flag 59, and sound 23 only beside panel 61 or 62, so either alone leaves
    // statusInputsQuiet true.
    const Element elements[] = {{false, 52, true},  {false, 53, true}, {false, 54, true}, {false, 57, true},
                                {false, 58, true},  {false, 59, true}, {false, 61, true}, {false, 62, true},
                                {false, 67, true},  {false, 70, true}, {false, 71, true}, {true, 24, true},
                                {false, 60, false}, {true, 23, false}};
    // The values cover both signs, 2 for panel 71, a limit in tenths, a multi-digit word and
    // INT32_MIN.
    const int32_t values[] = {1, 2, -1, 655, 1111111, INT32_MIN};

    // Runs both readings on copies of the arrays, from flags that are all set.
    auto expectSameReading = [this](bool quiet) {
        // Checks the short-path predicate first. Both readings then start from all flags set, so a
        // reading that fails to clear a flag is caught: the full reading on copies, and
        // readStatusInterface on the fixture arrays. Their flags, limits and every element of both
        // arrays must agree.
        EXPECT_EQ(statusInputsQuiet(panel, sound), quiet);
        int32_t fullPanel[hostArraySize], fullSound[hostArraySize];
        std::copy(std::begin(panel), std::end(panel), fullPanel);
        std::copy(std::begin(sound), std::end(sound), fullSound);
        const StatusFlags allSet{1, 1, 1, 1, 1, 1, 1, 1};
        statusFlags = allSet;
        const double fullLimit = readStatusInterfaceInFull(fullPanel, fullSound);
        const Flags fullFlags = currentFlags();
        statusFlags = allSet;
        const double limit = readStatusInterface(panel, sound);
        EXPECT_EQ(currentFlags(), fullFlags);
        EXPECT_EQ(limit, fullLimit);
        for (int i = 0; i < hostArraySize; ++i) {
            EXPECT_EQ(panel[i], fullPanel[i]) << "panel " << i;
            EXPECT_EQ(sound[i], fullSound[i]) << "sound " << i;
        }
    };
    // Each ATCdisplay value is tried once with every element at rest, then with each element alone
    // at each value, SetUp resetting between cases.
    for (int32_t atcDisplay : {-1, 0, 1}) {
        SCOPED_TRACE(testing::Message() << "ATCdisplay " << atcDisplay);
        SetUp();
        cab.atcDisplay = atcDisplay;
        expectSameReading(true);
        for (int32_t value : values) {
            for (Element e : elements) {
                SCOPED_TRACE(testing::Message() << (e.sound ? "sound " : "panel ") << e.index << " = " << value);
                SetUp();
                cab.atcDisplay = atcDisplay;
                (e.sound ? sound : panel)[e.index] = value;
                expectSameReading(!e.input);
            }
        }
    }
}

// ---- Status limit ---------------------------------------------------------------------

TEST_F(CabOutputs, StatusLimitFromPanelSixtyInTenths) {
    // The word 10000 sets flag 59 from its ten-thousands digit, and panel 60 then gives the limit
    // in tenths: 655 is 65.5 km/h.
    cab.atcDisplay = -1;
    sound[24] = 10000;
    panel[60] = 655;
    // statusLimitKmh depends on flag 59, so the read-back and the flags are derived before it is
    // called.
    const StatusReadBack read = readStatusElements(panel);
    deriveStatusFlags(sound[24], read);
    EXPECT_DOUBLE_EQ(statusLimitKmh(panel, sound, read), 65.5);

    write();
    EXPECT_EQ(panel[19], 28);  // 60 * 65.5 / 140 = 28.07

    cab.atcDisplay = 1;  // a positive ATCdisplay keeps PsMaxspeed
    EXPECT_DOUBLE_EQ(statusLimitKmh(panel, sound, read), 120.0);
}

struct LimitCase {
    const char* name;
    int32_t word;
    std::vector<std::pair<int, int32_t>> panelIn;
    int32_t sound23;
    double limit;
};

// The limit starts at PsMaxspeed, 120. Sound 23 lowers it only when panel 61 or 62 is nonzero
// (80), never raises it (150 leaves 120), and is skipped under flag 59, where panel 60 gives 65.5.
// A positive panel 67 sets the limit to its value (50, or 70 after sound 23's 90). A panel 67 of
// zero or below counts only beside panel 59.
TEST_F(CabOutputs, StatusLimitSteps) {
    const LimitCase cases[] = {
        {"PsMaxspeed", 0, {}, 0, 120.0},
        {"sound 23 with panel 61", 0, {{61, 1}}, 80, 80.0},
        {"sound 23 with panel 62", 0, {{62, -1}}, 80, 80.0},
        {"sound 23 without 61 or 62", 0, {}, 80, 120.0},
        {"sound 23 ignored under flag 59", 10000, {{61, 1}, {60, 655}}, 30, 65.5},
        {"sound 23 only lowers", 0, {{61, 1}}, 150, 120.0},
        {"panel 67", 0, {{67, 50}}, 0, 50.0},
        {"panel 67 of 0 with panel 59", 0, {{59, 1}}, 0, 0.0},
        {"negative panel 67 with panel 59", 0, {{59, 1}, {67, -5}}, 0, -5.0},
        {"negative panel 67 alone", 0, {{67, -5}}, 0, 120.0},
        {"panel 67 after sound 23", 0, {{61, 1}, {67, 70}}, 90, 70.0},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A negative ATCdisplay lets the status elements set the limit; a positive one keeps
        // PsMaxspeed.
        cab.atcDisplay = -1;
        sound[24] = c.word;
        sound[23] = c.sound23;
        for (auto [index, value] : c.panelIn) panel[index] = value;
        const StatusReadBack read = readStatusElements(panel);
        deriveStatusFlags(sound[24], read);
        EXPECT_DOUBLE_EQ(statusLimitKmh(panel, sound, read), c.limit);
    }
}

// The P chime is written to sound 23 before the limit reads it in the same frame. The host's 100
// is replaced by the chime's 2, and panel 61 lets that lower the limit to 2 km/h: 60 × 2 / 140 =
// 0.86, truncated to 0.
TEST_F(CabOutputs, StatusLimitReadsSoundTwentyThreeAfterTheChimeWrite) {
    enable(1, 0);
    cab.atcDisplay = 1;
    p.pWest = 1;
    p.pPatternKmh = 200.0;  // no lower P pattern
    p.pChimeBSound = 2;
    sound[23] = 100;
    panel[61] = 1;
    write();
    EXPECT_EQ(sound[23], 2);
    EXPECT_EQ(panel[19], 0);  // limit 2 km/h from the chime's own command
}

// ---- One-shot sounds ------------------------------------------------------------------

TEST_F(CabOutputs, OneShotCommandsReachTheHostInExactlyOneFrame) {
    // Every one-shot command at 1 is expected in its element within the frame. resetOneShotSounds
    // turns each to 2 and leaves the continuous commands at 0, and the next frame writes the 2s.
    enable(1, 1);
    p.pWest = 1;
    int32_t* oneShots[] = {&ps.psPatternSound, &ps.psWarnSound,    &ps.psClearSound, &ps.psBrakeSound,
                           &p.pBellSound,      &p.pEmergencySound, &sn.snToneASound, &sn.snToneBSound,
                           &sn.snConfirmSound, &cab.sound8Command, &p.pChimeASound,  &p.pChimeBSound};
    // Parallel to oneShots: element k carries command k, so the two lists must stay in the same
    // order.
    const int elements[] = {10, 11, 12, 13, 4, 6, 21, 22, 20, 8, 2, 23};
    for (int32_t* command : oneShots) *command = 1;
    sn.snAlarmSound = 0;
    p.pOverrideSound = 0;
    eb.ebSound = 0;
    sn.snResetWaitSound = 0;

    write();
    for (int element : elements) EXPECT_EQ(sound[element], 1) << "sound " << element;
    resetOneShotSounds();
    for (int32_t* command : oneShots) EXPECT_EQ(*command, 2);
    EXPECT_EQ(sn.snAlarmSound, 0);  // continuous commands are left to their systems
    EXPECT_EQ(sn.snResetWaitSound, 0);
    EXPECT_EQ(p.pOverrideSound, 0);
    EXPECT_EQ(eb.ebSound, 0);
    write();
    for (int element : elements) EXPECT_EQ(sound[element], 2) << "sound " << element;
}

// A start stands in the host's array for one frame, also when the sound's group is not
// written in the next frame: the host would start the sound again for every 1 it reads.
enum class Change { westOn, westOff, statusHold, psOff };
// Indexed by Change's underlying value, so the names must follow the enum's order.
const char* const changeNames[] = {"West variant on", "West variant off", "status word holds P", "Ps off"};

struct SettleCase {
    int32_t west;
    uint8_t pWestOn;
    Change change;
    int element;
    int32_t* command;
};

// Each case starts a sound, then changes one setting so that its group is not written in the next
// frame. The changes are pWestOn switching P's variant, flag 53 holding P, or Ps being disabled.
// The module is still expected to write the settled 2 once, and then to leave a later 1 from the
// host untouched.
TEST_F(CabOutputs, StartedSoundSettlesWhenItsGroupStopsBeingWritten) {
    const SettleCase cases[] = {
        {2, 0, Change::westOn, 4, &p.pBellSound},        {2, 0, Change::westOn, 6, &p.pEmergencySound},
        {2, 1, Change::westOff, 2, &p.pChimeASound},     {2, 1, Change::westOff, 23, &p.pChimeBSound},
        {1, 0, Change::statusHold, 2, &p.pChimeASound},  {1, 0, Change::statusHold, 23, &p.pChimeBSound},
        {1, 0, Change::statusHold, 4, &p.pBellSound},    {0, 0, Change::statusHold, 6, &p.pEmergencySound},
        {2, 1, Change::statusHold, 23, &p.pChimeBSound}, {0, 0, Change::psOff, 10, &ps.psPatternSound},
        {0, 0, Change::psOff, 11, &ps.psWarnSound},      {0, 0, Change::psOff, 12, &ps.psClearSound},
        {0, 0, Change::psOff, 13, &ps.psBrakeSound},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "West " << c.west << ", pWestOn " << int{c.pWestOn} << ", "
                                        << changeNames[static_cast<int>(c.change)] << ", sound " << c.element);
        SetUp();
        enable(1, 1);
        p.pWest = c.west;
        p.pWestOn = c.pWestOn;
        *c.command = 1;
        write();
        ASSERT_EQ(sound[c.element], 1);
        resetOneShotSounds();
        switch (c.change) {
            case Change::westOn: p.pWestOn = 1; break;
            case Change::westOff: p.pWestOn = 0; break;
            case Change::statusHold:
                // The flag holds P already in this frame. Word 10 sets it again when the frame
                // derives the flags, so it stays set.
                statusFlags.atcFlag53 = 1;
                sound[24] = 10;
                break;
            case Change::psOff: basics.psEnabled = 0; break;
        }
        write();
        EXPECT_EQ(sound[c.element], 2);
        // A start the host itself leaves there stays: the group is not written, and the
        // module's own start was settled once, in the frame after it.
        sound[c.element] = 1;
        write();
        EXPECT_EQ(sound[c.element], 1);
    }
}

// A command set to 1 again after the reset writes 1 again rather than counting as settled. It
// becomes 2 only after a frame without a new start.
TEST_F(CabOutputs, SoundStartedAgainInTheNextFrameStaysStarted) {
    enable(1, 0);
    p.pBellSound = 1;
    write();
    resetOneShotSounds();
    p.pBellSound = 1;
    write();
    EXPECT_EQ(sound[4], 1);
    resetOneShotSounds();
    write();
    EXPECT_EQ(sound[4], 2);
}

// Both bars are 0 because 60 × 1 / 140 and 60 × 2 / 140 are under 1, so what tells the frames
// apart is sound 23 reading 2.
TEST_F(CabOutputs, StatusLimitReadsTheSettledChime) {
    enable(1, 0);
    cab.atcDisplay = 1;
    p.pWest = 2;
    p.pWestOn = 1;
    p.pPatternKmh = 200.0;
    panel[61] = 1;
    p.pChimeBSound = 1;
    write();
    EXPECT_EQ(panel[19], 0);  // limit 1 km/h from the chime's start
    resetOneShotSounds();
    p.pWestOn = 0;  // the chime is no longer written; its 1 becomes 2 before the limit reads it
    write();
    EXPECT_EQ(sound[23], 2);
    EXPECT_EQ(panel[19], 0);  // 60 * 2 / 140
}

// runFrame with a standing vehicle is expected to leave sound 8 and the Ps sounds at 0 in the
// first frame after Load and at 2 in the second. A second initializeRun does not start sound 8
// again.
TEST_F(CabOutputs, SoundEightStartsOnceAfterLoadAndNeverAgain) {
    enable(0, 1);
    const VehicleStateRecord standing{};
    runFrame(standing, panel, sound);
    EXPECT_EQ(sound[8], 0);
    for (int i : {10, 11, 12, 13}) EXPECT_EQ(sound[i], 0) << "sound " << i;  // still at load-time 0
    runFrame(standing, panel, sound);
    EXPECT_EQ(sound[8], 2);
    for (int i : {10, 11, 12, 13}) EXPECT_EQ(sound[i], 2) << "sound " << i;
    initializeRun();
    runFrame(standing, panel, sound);
    EXPECT_EQ(sound[8], 2);
}

// statusDigit(word, n) is the nth decimal digit from the units. For 2147483647 it gives 7 at
// places 0 and 6, 2 at place 9, and 0 past the tenth digit. Negative words give 0 at each place
// tested.
TEST_F(CabOutputs, DigitsOfTheStatusWord) {
    EXPECT_EQ(statusDigit(2147483647, 0), 7);
    EXPECT_EQ(statusDigit(2147483647, 6), 7);
    EXPECT_EQ(statusDigit(2147483647, 9), 2);
    EXPECT_EQ(statusDigit(2147483647, 10), 0);
    EXPECT_EQ(statusDigit(-12, 0), 0);
    EXPECT_EQ(statusDigit(INT32_MIN, 1), 0);
}

}  // namespace
}  // namespace corvane
