// Cab outputs: the returned commands, the bar settings and the status flags.
#pragma once

#include <cstdint>

namespace corvane {

struct CabState {
    int32_t brakeCommand, powerCommand, reverserCommand, auxCommand;
    int32_t dirSetting;     // DIR, copied by Load
    double barFullGauge;    // BarFullGauge, copied by Load
    int32_t barFullNumber;  // BarFullNumber, copied by Load
    uint8_t atcFlag52, atcFlag53, atcFlag54, atcFlag57, atcFlag58, atcFlag59, atcFlag70, atcFlag71;
    int32_t sound8Command;  // 0 in the first frame after load, 2 afterwards
};

extern CabState cab;

}  // namespace corvane
