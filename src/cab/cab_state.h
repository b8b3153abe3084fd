// Cab outputs: the returned commands, and the settings of the bars, the doors and the status
// interface (the status flags themselves are in core/status_flags.h).
#pragma once

#include <cstdint>

namespace corvane {

struct CabState {
    int32_t brakeCommand, powerCommand, reverserCommand, auxCommand;
    int32_t dirSetting;     // DIR, copied by Load
    double barFullGauge;    // BarFullGauge, copied by Load
    int32_t barFullNumber;  // BarFullNumber, copied by Load
    int32_t atcDisplay;     // ATCdisplay, copied when the INI files are read
    int32_t sound8Command;  // 0 in the first frame after load, 2 afterwards
    // Bit e set: sound element e was written as "once" in the last frame. The next frame turns
    // it to "unchanged" even when its group is not written then, so a start is never repeated.
    uint32_t soundsStarted;
};

extern CabState cab;

}  // namespace corvane
