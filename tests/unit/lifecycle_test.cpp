// Load, Initialize, Dispose and the INI path beside the module.
#include <gtest/gtest.h>

#include <cstring>

#include "cab/cab_state.h"
#include "core/basics.h"
#include "core/status_flags.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "plugin/controls.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn_state.h"
#include "test_files.h"

namespace corvane {
namespace {

using testing_files::readFile;
using testing_files::TempDir;

// Each test starts from reset module state, and SetUp does nothing else, so the tests call
// loadSettingsIntoState and initializeRun themselves, in that order.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { resetModuleState(); }
};

// Loading repairs the record as well as the state it fills: Speedmeter 0 becomes 65 and PsMaxspeed
// 50 becomes 120, which the maximum and its cap then follow; LogEnabled -3 becomes 0.
TEST_F(Lifecycle, LoadReplacesUnusableValuesInTheRecordToo) {
    settings.Speedmeter = 0;
    settings.PsMaxspeed = 50;
    settings.SnSpeedTimer = -1;
    settings.Margin = -1;
    settings.Psdecelerate = -1;
    settings.BarFullNumber = 0;
    settings.LogEnabled = -3;
    loadSettingsIntoState();
    EXPECT_EQ(settings.Speedmeter, 65);
    EXPECT_EQ(settings.PsMaxspeed, 120);
    EXPECT_EQ(basics.maxSpeedKmh, 120);
    EXPECT_EQ(basics.maxSpeedCapKmh, 120);
    EXPECT_EQ(ps.psLongFloorKmh, 65);
    EXPECT_EQ(sn.snSpeedTimerMs, 550);
    EXPECT_EQ(basics.marginM, 10);
    EXPECT_EQ(settings.Psdecelerate, 2.6);
    EXPECT_EQ(ps.psDecel, 2.6);
    EXPECT_EQ(cab.barFullNumber, 60);
    EXPECT_EQ(settings.LogEnabled, 0);
}

TEST_F(Lifecycle, LoadBoundaries) {
    struct Case {
        int32_t speedmeter, psMaxspeed, expectedMax;
    };
    // A PsMaxspeed equal to Speedmeter is kept (80/80 gives 80). One below it falls back to 120:
    // 79 under 80, and 100 under 130.
    const Case cases[] = {{80, 80, 80}, {80, 79, 120}, {130, 100, 120}};
    for (const Case& c : cases) {
        settings = SettingsRecord{};
        settings.Speedmeter = c.speedmeter;
        settings.PsMaxspeed = c.psMaxspeed;
        loadSettingsIntoState();
        EXPECT_EQ(basics.maxSpeedKmh, c.expectedMax) << c.speedmeter << "/" << c.psMaxspeed;
    }
    // Zero is a usable value for SnSpeedTimer and Margin; only values below it, as in the first
    // test, take the defaults of 550 and 10.
    settings = SettingsRecord{};
    settings.SnSpeedTimer = 0;
    settings.Margin = 0;
    loadSettingsIntoState();
    EXPECT_EQ(sn.snSpeedTimerMs, 0);
    EXPECT_EQ(basics.marginM, 0);
}

// NaN and infinity get the same defaults as negative doubles, and BarFullGauge's default goes back
// into the record too.
TEST_F(Lifecycle, NonFiniteDoublesAreUnusable) {
    settings.Psdecelerate = std::numeric_limits<double>::quiet_NaN();
    settings.Pdecelerate = std::numeric_limits<double>::infinity();
    settings.BarFullGauge = std::numeric_limits<double>::infinity();
    loadSettingsIntoState();
    EXPECT_EQ(ps.psDecel, 2.6);
    EXPECT_EQ(p.pDecel, 2.4);
    EXPECT_EQ(cab.barFullGauge, 140.0);
    EXPECT_EQ(settings.BarFullGauge, 140.0);
}

// The enabling values pass through without any range check, even 7 and -1. Loading also clears
// psCutOut and pDualSlots when they were set before it.
TEST_F(Lifecycle, LoadCopiesEnablingValuesUnchanged) {
    settings.SnEnabled = 7;
    settings.PEnabled = 2;
    settings.PsEnabled = 0;
    settings.EBEnabled = -1;
    settings.DIR = 1;
    ps.psCutOut = 1;
    p.pDualSlots = 1;
    loadSettingsIntoState();
    EXPECT_EQ(basics.snEnabled, 7);
    EXPECT_EQ(basics.pEnabled, 2);
    EXPECT_EQ(basics.psEnabled, 0);
    EXPECT_EQ(basics.ebEnabled, -1);
    EXPECT_EQ(cab.dirSetting, 1);
    EXPECT_EQ(ps.psCutOut, 0);
    EXPECT_EQ(p.pDualSlots, 0);
}

// Right after load and initialize, with the clock still at 0: the deadline is 0 + 60000, and the
// warning speed is the 120 maximum less 5.
TEST_F(Lifecycle, InitializeBeforeAnyFrame) {
    loadSettingsIntoState();
    initializeRun();
    EXPECT_EQ(eb.ebDeadlineMs, 60000);
    EXPECT_EQ(sn.snState, 3);
    EXPECT_EQ(sn.confirmKeyUp, 1);
    EXPECT_EQ(ps.psCodeDistanceM, 30.0);
    EXPECT_EQ(p.pStopId, 9);
    EXPECT_EQ(p.pBellSound, 2);
    EXPECT_EQ(p.pEmergencySound, -10000);
    EXPECT_EQ(statusFlags.atcFlag54, 1);
    EXPECT_EQ(ps.psFixedLimitAKmh, 120);
    EXPECT_EQ(ps.psWarnKmh, 115.0);
}

// Initialize derives its limits from basics.maxSpeedKmh as it stands now, not from the settings. A
// maximum of 80 gives a warning speed of 75, and nowMs 5000 gives a deadline of 65000. The
// controls, psCutOut and snWindowBM are left as they were.
TEST_F(Lifecycle, InitializeUsesTheCurrentMaximumAndKeepsWhatIsNotReset) {
    loadSettingsIntoState();
    basics.maxSpeedKmh = 80;  // lowered by a beacon
    basics.nowMs = 5000;
    ps.psCutOut = 1;
    controls.brakeNotch = 4;
    controls.doorsClosed = 1;
    basics.snWindowBM = 12.0;
    initializeRun();
    EXPECT_EQ(ps.psFixedLimitAKmh, 80);
    EXPECT_EQ(ps.psWarnKmh, 75.0);
    EXPECT_EQ(p.pReleaseKmh, 80);
    EXPECT_EQ(p.pSlotFloorKmh, 75);
    EXPECT_EQ(basics.maxSpeedKmh, 80);
    EXPECT_EQ(eb.ebDeadlineMs, 65000);
    EXPECT_EQ(ps.psCutOut, 1);
    EXPECT_EQ(controls.brakeNotch, 4);
    EXPECT_EQ(controls.doorsClosed, 1);
    EXPECT_EQ(basics.snWindowBM, 12.0);
}

// (INT32_MAX - 10) + 60000 passes the top of the clock: INT32_MAX is one below INT32_MIN, so the
// sum wraps to INT32_MIN - 11 + 60000 = INT32_MIN + 59989.
TEST_F(Lifecycle, DeadlinesWrapAtTheEndOfTheClock) {
    loadSettingsIntoState();
    basics.nowMs = INT32_MAX - 10;
    initializeRun();
    EXPECT_EQ(eb.ebDeadlineMs, INT32_MIN + 59989);
}

TEST(IniPath, ExtensionOfTheFileNameOnly) {
    struct Case {
        const char* module;
        const char* ini;
    };
    // Only the last name's own extension is replaced. Dots in folder names are left alone, a name
    // with no extension gets ".ini", and a name that is just ".so" becomes ".so.ini".
    const Case cases[] = {
        {"/opt/train/Corvane.so", "/opt/train/Corvane.ini"},
        {"/opt/my.so.files/Corvane.so", "/opt/my.so.files/Corvane.ini"},
        {"/opt/train/Corvane", "/opt/train/Corvane.ini"},
        {"/opt/train.so/Corvane", "/opt/train.so/Corvane.ini"},
        {"/opt/train/.so", "/opt/train/.so.ini"},
        {"Corvane.so", "Corvane.ini"},
    };
    for (const Case& c : cases) {
        char out[modulePathSize];
        ASSERT_TRUE(iniPathForModule(c.module, out, sizeof out)) << c.module;
        EXPECT_STREQ(out, c.ini);
    }
    // "/a/b/Corvane.ini" needs 16 characters plus the terminator, more than 8 bytes, so the call
    // reports failure.
    char small[8];
    EXPECT_FALSE(iniPathForModule("/a/b/Corvane.so", small, sizeof small));
}

// Dispose writes to modulePath when it is set, and the file shows OutputLogSn=false although the
// record held "true". With modulePath emptied it writes to settings.lastPath instead.
TEST_F(Lifecycle, DisposeWritesBesideTheModuleOrToTheLastPath) {
    TempDir dir;
    setText(settings.OutputLogSn, "true");
    std::strcpy(modulePath, dir.file("Corvane.ini").c_str());
    disposeModule();
    EXPECT_NE(readFile(dir.file("Corvane.ini")).find("OutputLogSn=false\r\n"), std::string::npos);

    modulePath[0] = '\0';
    setText(settings.lastPath, dir.file("ATS.INI").c_str());
    disposeModule();
    EXPECT_NE(readFile(dir.file("ATS.INI")).find("PsEnabled=1\r\n"), std::string::npos);
}

// The repaired values reach the file in this key order, with CRLF line ends, and the double is
// written as "%f" text: 2.600000.
TEST_F(Lifecycle, CorrectedValuesAreWrittenBack) {
    TempDir dir;
    settings.Speedmeter = 0;
    settings.PsMaxspeed = 50;
    settings.Psdecelerate = -1;
    loadSettingsIntoState();
    std::strcpy(modulePath, dir.file("Corvane.ini").c_str());
    disposeModule();
    const std::string text = readFile(dir.file("Corvane.ini"));
    EXPECT_NE(text.find("PsMaxspeed=120\r\nSpeedmeter=65\r\nPsdecelerate=2.600000\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace corvane
