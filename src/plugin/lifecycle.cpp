#include "plugin/lifecycle.h"

#include <cmath>
#include <cstring>

#include "cab/cab_state.h"
#include "eb/eb_state.h"
#include "p/p_state.h"
#include "platform/platform.h"
#include "core/arith.h"
#include "core/basics.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn_state.h"

namespace corvane {

char modulePath[modulePathSize];

void staticStartup() { settings = SettingsRecord(std::string()); }

bool iniPathForModule(const char* moduleFile, char* out, uint32_t size) {
#ifdef _WIN32
    constexpr const char* extension = ".dll";
    constexpr bool anyCase = true;
#else
    constexpr const char* extension = ".so";
    constexpr bool anyCase = false;
#endif
    size_t length = std::strlen(moduleFile);
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (moduleFile[i] == '/' || moduleFile[i] == '\\') nameStart = i + 1;
    }
    size_t extLength = std::strlen(extension);
    size_t stem = length;
    if (length - nameStart > extLength) {
        const char* tail = moduleFile + length - extLength;
        bool match = true;
        for (size_t i = 0; i < extLength; ++i) {
            char c = tail[i];
            if (anyCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            match = match && c == extension[i];
        }
        if (match) stem = length - extLength;
    }
    if (stem + 5 > size) return false;
    std::memcpy(out, moduleFile, stem);
    std::memcpy(out + stem, ".ini", 5);
    return true;
}

void attachModule() {
    char file[modulePathSize];
    modulePath[0] = '\0';
    if (platform::moduleFilePath(file, sizeof file) && !iniPathForModule(file, modulePath, modulePathSize)) {
        modulePath[0] = '\0';
    }
    if (modulePath[0] != '\0') settings.load(modulePath);
}

namespace {

// A double setting that is not a positive finite number is unusable.
double usablePositive(double& field, double replacement) {
    if (!(field > 0.0) || !std::isfinite(field)) field = replacement;
    return field;
}

int32_t usablePositive(int32_t& field, int32_t replacement) {
    if (field <= 0) field = replacement;
    return field;
}

int32_t usableNonNegative(int32_t& field, int32_t replacement) {
    if (field < 0) field = replacement;
    return field;
}

}  // namespace

void loadSettingsIntoState() {
    SettingsRecord& s = settings;
    ps.psLongFloorKmh = usablePositive(s.Speedmeter, 65);
    if (s.PsMaxspeed < s.Speedmeter) s.PsMaxspeed = 120;
    basics.maxSpeedCapKmh = s.PsMaxspeed;
    basics.maxSpeedKmh = s.PsMaxspeed;
    ps.psDecel = usablePositive(s.Psdecelerate, 2.6);
    p.pDecel = usablePositive(s.Pdecelerate, 2.4);
    cab.barFullGauge = usablePositive(s.BarFullGauge, 140.0);
    cab.barFullNumber = usablePositive(s.BarFullNumber, 60);
    cab.dirSetting = s.DIR;
    basics.snEnabled = s.SnEnabled;
    basics.pEnabled = s.PEnabled;
    basics.psEnabled = s.PsEnabled;
    basics.ebEnabled = s.EBEnabled;
    sn.snSpeedTimerMs = usableNonNegative(s.SnSpeedTimer, 550);
    basics.marginM = usableNonNegative(s.Margin, 10);
    ps.psCutOut = 0;
    usableNonNegative(s.LogEnabled, 0);
    p.pDualSlots = 0;
}

void initializeRun() {
    const int32_t maxKmh = basics.maxSpeedKmh;
    const int32_t maxWarn = sub32(maxKmh, 5);

    basics.speedKmh = 0.0f;
    basics.odometer = 0.0;
    basics.codeDistanceM = 30.0;
    basics.snWindowAM = 0.0;

    eb.ebState = 0;
    eb.ebDeadlineMs = add32(basics.nowMs, 60000);
    eb.ebRearmAtFrame = 1;

    sn.snState = 3;
    sn.snAlarmDeadlineMs = 0;
    sn.snGateDeadlineAMs = 0;
    sn.snGateDeadlineBMs = 0;
    sn.snGateStartMs = 0;
    sn.snTonePhase = 0;
    sn.confirmKeyUp = 1;

    ps.psBrake = ps.psOn1 = ps.psOn2 = ps.psPatternActive = ps.psApproachWarn = 0;
    ps.psCode = ps.psGradeA = ps.psGradeB = ps.psPendingSlotKmh = ps.psIdleLiftKmh = 0;
    ps.psLongTargetAM = ps.psLongTargetBM = ps.psStopTargetAM = ps.psStopTargetBM = ps.psCreepEndM = 0.0;
    for (int i = 0; i < psSlotCount; ++i) {
        ps.psSlotKmh[i] = 0;
        ps.psSlotTargetM[i] = 0.0;
        ps.psSlotWarnKmh[i] = maxWarn;
        ps.psSlotWarnNoValue[i] = 0;
    }
    ps.psFixedLimitAKmh = ps.psFixedLimitBKmh = maxKmh;
    ps.psFixedWarnAKmh = ps.psFixedWarnBKmh = maxWarn;
    ps.psLongPatternAKmh = ps.psLongPatternBKmh = ps.psStopPatternAKmh = ps.psStopPatternBKmh = ps.psCreepPatternKmh =
        maxKmh;
    ps.psLongWarnAKmh = ps.psLongWarnBKmh = ps.psStopWarnAKmh = ps.psStopWarnBKmh = ps.psCreepWarnKmh = ps.psWarnKmh =
        maxWarn;

    p.pStopTargetM = p.pOverrunEndM = p.pEndM = 0.0;
    for (PLimitSlot& slot : p.pSlots) slot.positionM = 0.0;
    p.pZone = p.pBrake = p.pApproachOn = p.pOverrideOn = p.pActive = 0;
    p.pOverrideDeadlineMs = 0;
    p.pStopId = 9;
    p.pSlotFloorKmh = maxWarn;
    p.pReleaseKmh = maxKmh;
    p.pWestOn = 0;
    p.pBellSound = 2;
    p.pEmergencySound = -10000;
    p.pEmergencySoundLatch = 0;
    p.pOverrideSound = -10000;

    cab.atcFlag52 = cab.atcFlag53 = cab.atcFlag57 = cab.atcFlag58 = cab.atcFlag59 = cab.atcFlag70 = cab.atcFlag71 = 0;
    cab.atcFlag54 = 1;
}

void disposeModule() {
    settings.OutputLogPs = "false";
    settings.OutputLogP = "false";
    settings.OutputLogSn = "false";
    std::string path = modulePath[0] != '\0' ? std::string(modulePath) : settings.lastPath;
    settings.transfer(path, SettingsRecord::Direction::writing);
}

}  // namespace corvane
