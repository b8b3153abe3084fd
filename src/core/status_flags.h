// The status flags: the cab's reading of the status interface shared with other components of
// the cab (a decimal status word in sound element 24 and a few panel elements). The cab's
// output phase alone derives them (cab/status_interface.cpp), once per frame; P and Sn read them,
// so a flag read before the output phase is the previous frame's.
#pragma once

#include <cstdint>

namespace corvane {

struct StatusFlags {
    uint8_t atcFlag52;
    uint8_t atcFlag53;  // holds P and Sn reset
    uint8_t atcFlag54, atcFlag57, atcFlag58, atcFlag59, atcFlag70, atcFlag71;
};

extern StatusFlags statusFlags;

}  // namespace corvane
