#include "floor_kernel.h"

#include <cmath>

#include "core/arith.h"
#include "core/cab_elements.h"
#include "core/sound_command.h"

namespace corvane::bench {

namespace {

using E = PanelElement;
using S = SoundElement;

constexpr int32_t silent = SoundCommand::silent;
constexpr int32_t unchanged = SoundCommand::unchanged;

void lowerTo(double& governing, double value) {
    if (value < governing) governing = value;
}

}  // namespace

void FloorKernel::start(const FloorScene& scene) {
    s_ = scene;
    odometer_ = scene.odometer;
    nowMs_ = scene.nowMs;
    frames_ = 0;
    leftAt_ = 0;
    // What stays fixed while nothing changes: the fixed limits and the creep zone's flat 15
    // and 10 km/h take part in every minimum, and every slot speed's square and floor.
    psPatternStart_ = s_.maxSpeedKmh;
    psWarnStart_ = s_.maxWarnKmh;
    lowerTo(psPatternStart_, 15.0);
    lowerTo(psWarnStart_, 10.0);
    for (int i = 0; i < 2; ++i) {
        lowerTo(psPatternStart_, s_.psFixedLimitKmh[i]);
        lowerTo(psWarnStart_, s_.psFixedWarnKmh[i]);
    }
    for (int n = 0; n < floorPsSlots; ++n) {
        const double v = s_.psSlotKmh[n];
        psSlotSquare_[n] = v * v;
        psSlotWarnFloor_[n] = sub32(s_.psSlotKmh[n], 5);
    }
    for (int n = 0; n < floorPSlots; ++n) {
        const double v = s_.pSlotKmh[n];
        pSlotSquare_[n] = v * v;
        pSlotApproachFloor_[n] = sub32(s_.pSlotKmh[n], 5);
    }
}

HandleCommand FloorKernel::frame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound) {
    ++frames_;
    const FloorScene& s = s_;

    // Time and distance (single precision, division first).
    const int32_t frameMs = sub32(state.time, nowMs_);
    const float step = (state.speed / 3600.0f) * static_cast<float>(frameMs);
    odometer_ += std::isfinite(step) ? step : 0.0;
    nowMs_ = state.time;
    const float speedSingle = std::fabs(state.speed);
    const double speed = speedSingle;
    const double odo = odometer_;

    // Ps curves: every target still ahead, else the frame changes something.
    const double psWarnTerm = speed * s.psDecel * 10;
    double psPattern = psPatternStart_;
    double psWarn = psWarnStart_;
    for (int i = 0; i < 2; ++i) {
        const double t = s.psLongTarget[i];
        stopsBeingSteady(!(t > odo));
        const double p = std::sqrt((t - odo) * s.psDecel * 7.2);
        const double r = p * p - psWarnTerm;
        double w = r < 0.0 ? s.psLongWarnFloorKmh : std::sqrt(r);
        if (w < s.psLongWarnFloorKmh) w = s.psLongWarnFloorKmh;
        lowerTo(psPattern, p < s.psLongFloorKmh ? s.psLongFloorKmh : p);
        lowerTo(psWarn, w);
    }
    for (int i = 0; i < 2; ++i) {
        const double t = s.psStopTarget[i];
        const double d = s.psStopDecel[i];
        stopsBeingSteady(!(t > odo));
        const double p = std::sqrt((t - odo) * d * 7.2);
        const double r = p * p - speed * d * 10;
        double w = r < 0.0 ? 5.0 : std::sqrt(r);
        if (w < 5.0) w = 5.0;
        lowerTo(psPattern, p < 10.0 ? 10.0 : p);
        lowerTo(psWarn, w);
    }
    stopsBeingSteady(!(s.psCreepEndM > odo));
    for (int n = 0; n < floorPsSlots; ++n) {
        const double t = s.psSlotTarget[n];
        stopsBeingSteady(!(t >= odo));
        const double p = std::sqrt((t - odo) * s.psDecel * 7.2 + psSlotSquare_[n]);
        const double r = p * p - psWarnTerm;
        lowerTo(psPattern, p);
        if (r < 0.0) continue;  // no warning speed
        const double w = std::sqrt(r);
        lowerTo(psWarn, w < psSlotWarnFloor_[n] ? psSlotWarnFloor_[n] : w);
    }

    // P curves, with the stop target more than 50 m beyond the margin ahead.
    const double k = s.pK;
    const double pt = s.pStopTargetM;
    stopsBeingSteady(!(pt - s.marginM > odo + 50.0));
    double stopBrake = std::sqrt((pt - odo - s.marginM) * k);
    if (stopBrake <= 10.0) stopBrake = 10.0;
    double pApproach = std::sqrt((pt - odo - s.marginM - 50.0) * k);
    if (pApproach < 5.0 && s.pWestApplies) pApproach = 5.0;
    if (s.maxWarnKmh < pApproach) pApproach = s.maxWarnKmh;
    double pPattern = s.maxSpeedKmh;
    for (int n = 0; n < floorPSlots; ++n) {
        const double position = s.pSlotPosition[n];
        stopsBeingSteady(!(position > odo));
        lowerTo(pPattern, std::sqrt(k * (position - odo) + pSlotSquare_[n]));
        const double square = k * (position - odo - 50.0) + pSlotSquare_[n];
        const double floor = pSlotApproachFloor_[n];
        const double curve = square < 0.0 ? floor : std::sqrt(square);
        lowerTo(pApproach, curve > floor ? curve : floor);
    }
    stopsBeingSteady(s.pEndM != 0.0 && odo > s.pEndM);

    // The decisions: no P approach lamp, the Ps warning as it was, no overspeed, the EB deadline
    // ahead, no status input.
    stopsBeingSteady(speed >= pApproach || speed > stopBrake + 1.0 || speed > pPattern + 1.0);
    lowerTo(pPattern, stopBrake);
    if (psPattern >= pPattern) psPattern += 5.0;  // P is active and not overridden
    stopsBeingSteady((speed >= psWarn) != (s.psApproachWarn != 0) || speed > psPattern + 1.0);
    stopsBeingSteady(!(speedSingle > 10.0f) || !(s.ebDeadlineMs > nowMs_) || !(add32(s.ebDeadlineMs, 5000) > nowMs_));
    stopsBeingSteady((panel[E::statusFlag52] | panel[E::statusFlag53] | panel[E::statusFlag54] |
                      panel[E::statusFlag57] | panel[E::statusFlag58] | panel[E::statusFlag59] |
                      panel[E::sound23Limit61] | panel[E::sound23Limit62] | panel[E::statusLimit67] |
                      panel[E::statusFlag70] | panel[E::statusFlag71] | sound[S::statusWord]) != 0);

    // Sn normal, EB quiet, P supervising, Ps supervising. Every one-shot sound command is 2
    // (unchanged) in a steady frame: nothing starts a sound, and captureFloorScene found them all
    // at rest. A change to how the module writes its one-shot elements is followed here.
    panel[E::snNormalLamp] = s.snNormalLamp;
    panel[E::snAlarmLamp] = 0;
    sound[S::snAlarmBell] = silent;
    sound[S::snResetWaitSound] = silent;
    sound[S::startUpSound] = s.sound8Command;
    sound[S::snConfirmChime] = sound[S::snToneA] = sound[S::snToneB] = unchanged;
    panel[E::ebLamp] = 0;
    sound[S::ebAlarm] = silent;
    panel[E::pInServiceLamp] = 1;
    panel[E::pApproachLamp] = panel[E::pOverrideLamp] = panel[E::pBrakeLamp] = 0;
    panel[E::pActiveLamp] = 1;
    if (s.pChimeSoundsSent) sound[S::pChimeA] = sound[S::pChimeB] = unchanged;
    if (s.pBellSoundsSent) {
        sound[S::pBell] = unchanged;
        sound[S::pEmergencyAlarm] = sound[S::pOverrideWarning] = silent;
    }
    panel[E::psOn1Lamp] = panel[E::psOn2Lamp] = panel[E::psPatternLamp] = 1;
    panel[E::psApproachWarnLamp] = s.psApproachWarn;
    panel[E::psBrakeLamp] = 0;

    // The bars. The status flags mirrored to the panel are all 0, as the elements already are.
    const float scaled = static_cast<float>(s.barFullNumber) * speedSingle;
    panel[E::speedBar] = toInt32(static_cast<double>(scaled) / s.barFullGauge);
    const double limit = s.statusLimitKmh;
    double barKmh = limit;
    if (psPattern < limit || pPattern < limit) barKmh = psPattern >= pPattern ? pPattern : psPattern;
    const int32_t bar = toInt32(s.barFullNumber * barKmh / s.barFullGauge);
    panel[E::limitBar] = bar > s.barFullNumber ? s.barFullNumber : bar;
    return s.command;
}

}  // namespace corvane::bench
