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
constexpr int32_t once = SoundCommand::once;
constexpr int32_t unchanged = SoundCommand::unchanged;

void lowerTo(double& governing, double value) {
    if (value < governing) governing = value;
}

void raiseTo(double& value, double floor) {
    if (value < floor) value = floor;
}

int32_t flag(bool on) { return on ? 1 : 0; }

// Bound radicands of the Ps curves: those of psDecel (long targets and slots), stop set A, B.
constexpr int psBounds = 3;

}  // namespace

void FloorKernel::start(const FloorScene& scene) {
    s_ = scene;
    odometer_ = scene.odometer;
    nowMs_ = scene.nowMs;
    frames_ = 0;
    leftAt_ = 0;
    exactPsFrames_ = 0;
    d_ = {};
    d_.psApproachWarn = scene.psApproachWarn;
    d_.ebDeadlineMs = scene.ebDeadlineMs;

    // The fixed limits and the creep zone's flat 15 and 10 km/h take part in every Ps minimum.
    psPatternStart_ = s_.maxSpeedKmh;
    psWarnStart_ = s_.maxWarnKmh;
    lowerTo(psPatternStart_, 15.0);
    lowerTo(psWarnStart_, 10.0);
    for (int i = 0; i < 2; ++i) {
        lowerTo(psPatternStart_, s_.psFixedLimitKmh[i]);
        lowerTo(psWarnStart_, s_.psFixedWarnKmh[i]);
    }
    psPatternStartSquare_ = psPatternStart_ * psPatternStart_;
    psWarnStartSquare_ = psWarnStart_ * psWarnStart_;

    // The Ps bound: per group the lowest c * target (+ slot speed squared) at the start.
    const double c = s_.psDecel * 7.2;
    psBoundC_[0] = c;
    psBoundDrop_[0] = s_.psDecel * 10;
    psBoundAt0_[0] = c * (s_.psLongTarget[0] < s_.psLongTarget[1] ? s_.psLongTarget[0] : s_.psLongTarget[1]);
    for (int n = 0; n < floorPsSlots; ++n) {
        const double v = s_.psSlotKmh[n];
        lowerTo(psBoundAt0_[0], c * s_.psSlotTarget[n] + v * v);
    }
    for (int i = 0; i < 2; ++i) {
        psBoundC_[1 + i] = s_.psStopDecel[i] * 7.2;
        psBoundDrop_[1 + i] = s_.psStopDecel[i] * 10;
        psBoundAt0_[1 + i] = psBoundC_[1 + i] * s_.psStopTarget[i];
    }
    // The rearranged radicand, a rounded root squared again and the drop each differ from the
    // module's by a few units in the last place of terms this size; the margin is far wider.
    double size = 1.0;
    for (int g = 0; g < psBounds; ++g) {
        size += std::fabs(psBoundAt0_[g]) + std::fabs(psBoundC_[g]) * (std::fabs(s_.odometer) + 1000.0) +
                std::fabs(psBoundDrop_[g]) * 1000.0;
    }
    psBoundMargin_ = size * 1e-9;

    // Every target stays ahead while the train is more than a metre short of the nearest.
    double nearest = s_.psCreepEndM;
    auto nearer = [&nearest](double position) { lowerTo(nearest, position); };
    for (int i = 0; i < 2; ++i) {
        nearer(s_.psLongTarget[i]);
        nearer(s_.psStopTarget[i]);
    }
    for (double t : s_.psSlotTarget) nearer(t);
    for (double t : s_.pSlotPosition) nearer(t);
    nearer(s_.pStopTargetM - s_.marginM - 50.0);
    if (s_.pEndM != 0.0) nearer(s_.pEndM);
    nearestM_ = nearest - 1.0;

    // P: the line maximum and its approach speed as squares, each slot's speed and floor too.
    pBrakeStartSquare_ = s_.maxSpeedKmh * s_.maxSpeedKmh;
    pApproachStartSquare_ = s_.maxWarnKmh * s_.maxWarnKmh;
    for (int n = 0; n < floorPSlots; ++n) {
        const double v = s_.pSlotKmh[n];
        const double floor = sub32(s_.pSlotKmh[n], 5);
        pSlotSquare_[n] = v * v;
        pSlotFloorSquare_[n] = floor * floor;
    }
}

// Every Ps curve as the module works it out, for a frame in which the bound does not settle it.
void FloorKernel::exactPsGoverning(double odo, double speed, double& pattern, double& warn) const {
    const FloorScene& s = s_;
    const double psWarnTerm = speed * s.psDecel * 10;
    pattern = psPatternStart_;
    warn = psWarnStart_;
    for (int i = 0; i < 2; ++i) {
        const double p = std::sqrt((s.psLongTarget[i] - odo) * s.psDecel * 7.2);
        const double r = p * p - psWarnTerm;
        double w = r < 0.0 ? s.psLongWarnFloorKmh : std::sqrt(r);
        raiseTo(w, s.psLongWarnFloorKmh);
        lowerTo(pattern, p < s.psLongFloorKmh ? s.psLongFloorKmh : p);
        lowerTo(warn, w);
    }
    for (int i = 0; i < 2; ++i) {
        const double d = s.psStopDecel[i];
        const double p = std::sqrt((s.psStopTarget[i] - odo) * d * 7.2);
        const double r = p * p - speed * d * 10;
        double w = r < 0.0 ? 5.0 : std::sqrt(r);
        raiseTo(w, 5.0);
        lowerTo(pattern, p < 10.0 ? 10.0 : p);
        lowerTo(warn, w);
    }
    for (int n = 0; n < floorPsSlots; ++n) {
        const double v = s.psSlotKmh[n];
        const double p = std::sqrt((s.psSlotTarget[n] - odo) * s.psDecel * 7.2 + v * v);
        const double r = p * p - psWarnTerm;
        lowerTo(pattern, p);
        if (r < 0.0) continue;  // no warning speed
        double w = std::sqrt(r);
        raiseTo(w, sub32(s.psSlotKmh[n], 5));
        lowerTo(warn, w);
    }
}

HandleCommand FloorKernel::frame(const VehicleStateRecord& state, int32_t* panel, int32_t* sound) {
    ++frames_;
    const FloorScene& s = s_;
    FloorDecisions& d = d_;
    // After a brake or the P approach lamp, the command, the chime and the bell follow it.
    stopsBeingSteady(d.psBrake != 0 || d.pBrake != 0 || d.pApproachOn != 0);

    // Time and distance (single precision, division first).
    const int32_t frameMs = sub32(state.time, nowMs_);
    const float step = (state.speed / 3600.0f) * static_cast<float>(frameMs);
    odometer_ += std::isfinite(step) ? step : 0.0;
    nowMs_ = state.time;
    const float speedSingle = std::fabs(state.speed);
    const double speed = speedSingle;
    const double odo = odometer_;
    stopsBeingSteady(!(odo < nearestM_) || state.speed < -7.0f);

    // Ps: the flat speeds govern unless a radicand comes near their squares.
    double psPattern = psPatternStart_;
    double psWarn = psWarnStart_;
    double patternLow = psBoundAt0_[0] - psBoundC_[0] * odo;
    double warnLow = patternLow - speed * psBoundDrop_[0];
    for (int g = 1; g < psBounds; ++g) {
        const double x = psBoundAt0_[g] - psBoundC_[g] * odo;
        lowerTo(patternLow, x);
        lowerTo(warnLow, x - speed * psBoundDrop_[g]);
    }
    if (alwaysExactPs_ || !(patternLow > psPatternStartSquare_ + psBoundMargin_) ||
        !(warnLow > psWarnStartSquare_ + psBoundMargin_)) {
        ++exactPsFrames_;
        exactPsGoverning(odo, speed, psPattern, psWarn);
    }

    // P: each governing speed is the root of its lowest square.
    const double k = s.pK;
    const double stopAhead = s.pStopTargetM - odo - s.marginM;
    double brakeSquare = pBrakeStartSquare_;
    double approachSquare = pApproachStartSquare_;
    double stopBrakeSquare = stopAhead * k;
    raiseTo(stopBrakeSquare, 100.0);  // the stop brake speed is at least 10 km/h
    lowerTo(brakeSquare, stopBrakeSquare);
    double stopApproachSquare = (stopAhead - 50.0) * k;
    if (s.pWestApplies) raiseTo(stopApproachSquare, 25.0);  // at least 5 km/h
    lowerTo(approachSquare, stopApproachSquare);
    for (int n = 0; n < floorPSlots; ++n) {
        const double ahead = s.pSlotPosition[n] - odo;
        lowerTo(brakeSquare, k * ahead + pSlotSquare_[n]);
        double square = k * (ahead - 50.0) + pSlotSquare_[n];
        raiseTo(square, pSlotFloorSquare_[n]);
        lowerTo(approachSquare, square);
    }
    const double pPattern = std::sqrt(brakeSquare);
    const double pApproach = std::sqrt(approachSquare);

    // The decisions, P first (mode 1: any overspeed is an emergency), then Ps with P's room.
    const int32_t pApproachOn = flag(speed >= pApproach);
    const int32_t pBrake = speed > pPattern + 1.0 ? 2 : 0;
    if (psPattern >= pPattern) psPattern += 5.0;  // P is active and not overridden
    const int32_t psWarnOn = flag(speed >= psWarn);
    const int32_t psBrake = flag(speed > psPattern + 1.0);
    if (speedSingle > 10.0f) {
        stopsBeingSteady(!(d.ebDeadlineMs > nowMs_) || !(add32(d.ebDeadlineMs, 5000) > nowMs_));
    } else {
        d.ebDeadlineMs = add32(nowMs_, 60000);  // kept armed at low speed
    }
    stopsBeingSteady((panel[E::statusFlag52] | panel[E::statusFlag53] | panel[E::statusFlag54] |
                      panel[E::statusFlag57] | panel[E::statusFlag58] | panel[E::statusFlag59] |
                      panel[E::sound23Limit61] | panel[E::sound23Limit62] | panel[E::statusLimit67] |
                      panel[E::statusFlag70] | panel[E::statusFlag71] | sound[S::statusWord]) != 0);

    // Sn normal, EB quiet, P supervising, Ps supervising: the elements of each group.
    panel[E::snNormalLamp] = s.snNormalLamp;
    panel[E::snAlarmLamp] = 0;
    sound[S::snAlarmBell] = silent;
    sound[S::snResetWaitSound] = silent;
    sound[S::startUpSound] = s.sound8Command;
    sound[S::snConfirmChime] = sound[S::snToneA] = sound[S::snToneB] = unchanged;
    panel[E::ebLamp] = 0;
    sound[S::ebAlarm] = silent;
    panel[E::pInServiceLamp] = 1;
    panel[E::pApproachLamp] = pApproachOn;
    panel[E::pOverrideLamp] = 0;
    panel[E::pBrakeLamp] = flag(pBrake != 0);
    panel[E::pActiveLamp] = 1;
    // A stroke of the chime comes only in the frame after it starts.
    if (s.pChimeSoundsSent) sound[S::pChimeA] = sound[S::pChimeB] = unchanged;
    if (s.pBellSoundsSent) {
        sound[S::pBell] = pApproachOn != d.pApproachOn || pBrake != 0 ? once : unchanged;
        sound[S::pEmergencyAlarm] = sound[S::pOverrideWarning] = silent;
    }
    panel[E::psOn1Lamp] = panel[E::psOn2Lamp] = panel[E::psPatternLamp] = 1;
    panel[E::psApproachWarnLamp] = psWarnOn;
    panel[E::psBrakeLamp] = psBrake;
    sound[S::psPatternChime] = sound[S::psClearChime] = unchanged;
    sound[S::psWarnChime] = psWarnOn != d.psApproachWarn ? once : unchanged;
    sound[S::psBrakeSound] = psBrake != 0 ? once : unchanged;

    // The bars. The status flags mirrored to the panel are all 0, as the elements already are.
    const float scaled = static_cast<float>(s.barFullNumber) * speedSingle;
    panel[E::speedBar] = toInt32(static_cast<double>(scaled) / s.barFullGauge);
    const double limit = s.statusLimitKmh;
    double barKmh = limit;
    if (psPattern < limit || pPattern < limit) barKmh = psPattern >= pPattern ? pPattern : psPattern;
    const int32_t bar = toInt32(s.barFullNumber * barKmh / s.barFullGauge);
    panel[E::limitBar] = bar > s.barFullNumber ? s.barFullNumber : bar;

    d.psPatternKmh = psPattern;
    d.psWarnKmh = psWarn;
    d.pPatternKmh = pPattern;
    d.pApproachKmh = pApproach;
    d.psApproachWarn = psWarnOn;
    d.psBrake = psBrake;
    d.pApproachOn = pApproachOn;
    d.pBrake = pBrake;
    return s.command;
}

}  // namespace corvane::bench
