// A module set up as the host would for P tests, and a frame that runs only the P phases.
#pragma once

#include <gtest/gtest.h>

#include "core/basics.h"
#include "p/p.h"
#include "p/p_curve_cache.h"
#include "p/p_state.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"
#include "sn/sn.h"

namespace corvane {

// The one-shot P sound commands of one frame, as the cab would copy them.
struct PSounds {
    int32_t bell, emergency, chimeA, chimeB;
};

class PTest : public ::testing::Test {
protected:
    // PEnabled 1 unless a test loads again; PsMaxspeed 120, Pdecelerate 2.4 (k = 17.28),
    // Margin 10.
    void SetUp() override { start(1); }

    void start(int32_t pEnabled, int32_t west = 0) {
        resetModuleState();
        settings.PEnabled = pEnabled;
        settings.West = west;
        loadSettingsIntoState();
        setVehicleSpec({8, 0, 4, 0, 0});
        initializeRun();
    }

public:
    // Places the train: the last frame's speed and odometer, as beacons between frames see them.
    static void at(double odometer, float speedKmh) {
        basics.odometer = odometer;
        basics.speedKmh = speedKmh;
    }

    static void beacon(int32_t type, int32_t signal, float distance, int32_t optional) {
        pBeacon({type, signal, distance, optional});
    }

    // The P phases of one frame in their order; the one-shot sounds are reported, then set
    // back to 2 as at the end of every frame.
    static PSounds frame(int32_t timeMs, float speedKmh) {
        advanceTimeAndDistance(timeMs, speedKmh);
        return pPhases();
    }

    // As frame(), with the train placed at ODOMETER after the distance step.
    static PSounds frameAt(int32_t timeMs, float speedKmh, double odometer) {
        advanceTimeAndDistance(timeMs, speedKmh);
        basics.odometer = odometer;
        return pPhases();
    }

    // Phase 8 alone, with the patterns it may leave to be worked out on demand settled, as a
    // reader of the view finds them.
    static void curves() {
        pPatternCurves();
        settleDeferredValues();
    }

    // A test that writes P's targets or slots itself, as a beacon would, ends the curves' window
    // as a beacon does.
    static void changed() { pCurvesChanged(); }

    static PSounds pPhases() {
        pEmergencySoundEdge(ps.psBrake != 0 && basics.psEnabled != 0);
        pPatternCurves();
        if (pEndReached()) {
            pClear();
            snReset();
        }
        if (basics.pEnabled != 0) pSupervise();
        PSounds s{p.pBellSound, p.pEmergencySound, p.pChimeASound, p.pChimeBSound};
        p.pBellSound = p.pEmergencySound = p.pChimeASound = p.pChimeBSound = 2;
        return s;
    }

    static PLimitSlot& slot6a() { return p.pSlots[0]; }
    static PLimitSlot& slot6b() { return p.pSlots[1]; }
    static PLimitSlot& slotA(int type) { return p.pSlots[type - 5]; }  // 7a to 10a
    static PLimitSlot& slotB(int type) { return p.pSlots[type - 1]; }  // 7b to 10b
};

}  // namespace corvane
