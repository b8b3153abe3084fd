// The floor kernel's scene, read from the supervision code linked into the benchmark: the one
// file of the benchmark that knows the module's state.
#include <string>

#include "cab/cab_state.h"
#include "core/arith.h"
#include "core/basics.h"
#include "core/status_flags.h"
#include "eb/eb_state.h"
#include "floor_kernel.h"
#include "p/p_slots.h"
#include "p/p_state.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn_state.h"

namespace corvane::bench {

namespace {

// Collects the conditions of the steady worst case that do not hold.
class Requirements {
public:
    // Adds WHAT to the list only when HOLDS is false, with ", " between entries, so missing()
    // stays empty when every condition holds and otherwise names each failed one in the order
    // checked.
    void require(bool holds, const char* what) {
        if (holds) return;
        if (!missing_.empty()) missing_ += ", ";
        missing_ += what;
    }
    const std::string& missing() const { return missing_; }

private:
    std::string missing_;
};

}  // namespace

// Every requirement is checked before anything is copied, and the scene is filled even when some
// fail. A caller must treat a non-empty result as a state the kernel does not cover and must not
// start the kernel on it.
std::string captureFloorScene(FloorScene& scene) {
    Requirements r;
    r.require(basics.snEnabled == 1 && basics.pEnabled == 1 && basics.psEnabled == 1 && basics.ebEnabled == 1,
              "every system on, P in mode 1");
    r.require(cab.atcDisplay != 0 && settings.PEnabled != 0, "ATCdisplay and PEnabled not 0");
    r.require(ps.psCutOut == 0 && ps.psOn1 == 1 && ps.psPatternActive == 1, "Ps supervising a pattern");
    r.require(ps.psBrake == 0, "no Ps brake");
    r.require(ps.psLongTargetAM != 0.0 && ps.psLongTargetBM != 0.0, "both Ps long targets");
    r.require(ps.psStopTargetAM != 0.0 && ps.psStopTargetBM != 0.0, "both Ps stop targets");
    r.require(ps.psDecelA > 0.0 && ps.psDecelB > 0.0, "Ps stop curves");
    r.require(ps.psCreepEndM != 0.0, "the creep zone");
    for (int n = 0; n < psSlotCount; ++n)
        r.require(ps.psSlotTargetM[n] != 0.0 && ps.psSlotKmh[n] != 0, "every Ps slot");
    r.require(p.pStopTargetM != 0.0, "the P stop target");
    for (const PLimitSlot& slot : p.pSlots) r.require(pSlotOccupied(slot) && slot.limitKmh != 0, "every P slot");
    // The approach speeds are roots of squares: each floor must be above 0.
    for (const PLimitSlot& slot : p.pSlots) r.require(slot.limitKmh > 5, "P slot speeds above 5 km/h");
    r.require(basics.maxSpeedKmh > 5, "a line maximum above 5 km/h");
    r.require(p.pActive == 1 && p.pApproachOn == 0 && p.pOverrideOn == 0 && p.pBrake == 0,
              "P active, no approach, override or brake");
    r.require(p.pEmergencySoundLatch == 0 && p.pOverrideSound == -10000, "P alarms silent");
    r.require(sn.snState == 0 && p.pZone != 1, "Sn normal and acting");
    r.require(eb.ebState == 0 && eb.ebRearmAtFrame == 0, "EB armed and quiet");
    r.require(statusFlags.atcFlag52 == 0 && statusFlags.atcFlag53 == 0 && statusFlags.atcFlag54 == 0 &&
                  statusFlags.atcFlag57 == 0 && statusFlags.atcFlag58 == 0 && statusFlags.atcFlag59 == 0 &&
                  statusFlags.atcFlag70 == 0 && statusFlags.atcFlag71 == 0,
              "no status flag");
    // The one-shot sound commands of every system. Each must be 2 or -10000, so that no chime,
    // bell or tone is sounding when the kernel takes over.
    const int32_t oneShots[] = {ps.psPatternSound, ps.psWarnSound,    ps.psClearSound, ps.psBrakeSound,
                                p.pBellSound,      p.pEmergencySound, sn.snToneASound, sn.snToneBSound,
                                sn.snConfirmSound, cab.sound8Command, p.pChimeASound,  p.pChimeBSound};
    for (int32_t command : oneShots) r.require(command == 2 || command == -10000, "one-shot sounds at rest");

    // Value-initialised first, so any field not copied below is zero rather than left over from
    // the last arming.
    scene = FloorScene{};
    scene.nowMs = basics.nowMs;
    scene.odometer = basics.odometer;
    scene.psDecel = ps.psDecel;
    scene.psLongTarget[0] = ps.psLongTargetAM;
    scene.psLongTarget[1] = ps.psLongTargetBM;
    scene.psLongFloorKmh = ps.psLongFloorKmh;
    // The long targets' warning floor is 5 km/h below their pattern floor; with a floor of 25, for
    // example, warnings bottom out at 20. exactPsGoverning raises each long warning speed to it.
    scene.psLongWarnFloorKmh = sub32(ps.psLongFloorKmh, 5);
    scene.psStopTarget[0] = ps.psStopTargetAM;
    scene.psStopTarget[1] = ps.psStopTargetBM;
    scene.psStopDecel[0] = ps.psDecelA;
    scene.psStopDecel[1] = ps.psDecelB;
    scene.psCreepEndM = ps.psCreepEndM;
    for (int n = 0; n < psSlotCount; ++n) {
        scene.psSlotTarget[n] = ps.psSlotTargetM[n];
        scene.psSlotKmh[n] = ps.psSlotKmh[n];
    }
    scene.psFixedLimitKmh[0] = ps.psFixedLimitAKmh;
    scene.psFixedLimitKmh[1] = ps.psFixedLimitBKmh;
    scene.psFixedWarnKmh[0] = ps.psFixedWarnAKmh;
    scene.psFixedWarnKmh[1] = ps.psFixedWarnBKmh;
    scene.psApproachWarn = ps.psApproachWarn;
    scene.maxSpeedKmh = basics.maxSpeedKmh;
    // Likewise 5 km/h below the line maximum; with 120, for example, start squares the 115 into
    // the P approach speed.
    scene.maxWarnKmh = sub32(basics.maxSpeedKmh, 5);

    // Kept as a product so that each P curve's square is pK times the distance ahead plus a slot
    // speed squared, which lets the kernel take a single root per governing speed.
    scene.pK = p.pDecel * 7.2;
    scene.marginM = basics.marginM;
    scene.pStopTargetM = p.pStopTargetM;
    // Decides whether the kernel raises the stop approach square to 25, holding that approach
    // speed at 5 km/h or more.
    scene.pWestApplies = pWestApplies();
    for (int n = 0; n < pSlotCount; ++n) {
        scene.pSlotPosition[n] = p.pSlots[n].positionM;
        scene.pSlotKmh[n] = p.pSlots[n].limitKmh;
    }
    scene.pEndM = p.pEndM;

    scene.barFullNumber = cab.barFullNumber;
    scene.barFullGauge = cab.barFullGauge;
    scene.statusLimitKmh = settings.PsMaxspeed;
    // With pWest 2 and pWestOn set, only the chime elements are sent. With pWest 1 both the chime
    // and the bell are sent, and in any other case only the bell is.
    const bool westChimeOnly = p.pWest == 2 && p.pWestOn != 0;
    scene.pChimeSoundsSent = p.pWest == 1 || westChimeOnly;
    scene.pBellSoundsSent = !westChimeOnly;
    scene.snNormalLamp = sn.confirmKeyUp;
    // Fixed at 2, one of the two at-rest values the one-shot check accepts. The kernel writes it
    // to the start-up sound element in every frame.
    scene.sound8Command = 2;
    scene.ebDeadlineMs = eb.ebDeadlineMs;
    // The handle command the kernel returns unchanged in every frame it covers.
    scene.command = {cab.brakeCommand, cab.powerCommand, cab.reverserCommand, cab.auxCommand};
    return r.missing();
}

// Reads the fields the kernel stores in FloorDecisions, in the struct's order, so that checkKernel
// can compare them with the kernel's bit for bit after each frame.
FloorDecisions moduleDecisions() {
    return {ps.psPatternKmh, ps.psWarnKmh,  p.pPatternKmh, p.pApproachKmh, ps.psApproachWarn,
            ps.psBrake,      p.pApproachOn, p.pBrake,      eb.ebDeadlineMs};
}

}  // namespace corvane::bench
