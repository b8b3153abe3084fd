// A module set up as the host would for Ps tests: beacons through the dispatcher, frames
// through the whole frame cycle with host-sized arrays.
#pragma once

#include <gtest/gtest.h>

#include "core/basics.h"
#include "core/cab_elements.h"
#include "plugin/beacons.h"
#include "plugin/controls.h"
#include "plugin/frame.h"
#include "plugin/lifecycle.h"
#include "plugin/module_state.h"
#include "ps/ps.h"
#include "ps/ps_state.h"
#include "settings/settings_record.h"

namespace corvane {

class PsTest : public ::testing::Test {
protected:
    // PsEnabled 1 unless a test starts again; PsMaxspeed 120, Speedmeter 65, Psdecelerate 2.6,
    // Margin 10; 8 service notches, so the emergency notch is 9.
    void SetUp() override { start(); }

    void start(int32_t psEnabled = 1, int32_t snEnabled = 0, double psDecelerate = 2.6) {
        resetModuleState();
        settings.PsEnabled = psEnabled;
        settings.SnEnabled = snEnabled;
        settings.Psdecelerate = psDecelerate;
        loadSettingsIntoState();
        setVehicleSpec({8, 0, 4, 0, 0});
        initializeRun();
        timeMs = 0;
        for (int i = 0; i < hostArraySize; ++i) panel[i] = sound[i] = 0;
    }

    // Places the train as the last frame left it.
    static void at(double odometer, float speedKmh) {
        basics.odometer = odometer;
        basics.speedKmh = speedKmh;
    }

    // The register as if CODE had been stored METRES back.
    static void afterCode(int32_t code, double metres) {
        ps.psCode = code;
        ps.psCodeDistanceM = metres;
    }

    static void beacon(int32_t type, int32_t signal, int32_t optional) {
        setBeaconData({type, signal, 0.0f, optional});
    }

    // One frame through the whole cycle, MS after the last one, at SPEED (signed).
    HandleCommand frame(float speedKmh, int32_t ms = 0) {
        timeMs += ms;
        VehicleStateRecord state{};
        state.speed = speedKmh;
        state.time = timeMs;
        return runFrame(state, panel, sound);
    }

    int32_t timeMs = 0;
    int32_t panel[hostArraySize] = {};
    int32_t sound[hostArraySize] = {};
};

}  // namespace corvane
