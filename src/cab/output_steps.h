// The steps of the cab output phase, in the order writeOutputs runs them. Each step writes
// only its own elements and only under its condition; every other element keeps what the
// host's array holds.
#pragma once

#include <cstdint>

namespace corvane {

// The lamps and sounds copied from the systems' variables, group by group under each group's
// condition (panel 0-6, 10-15; sounds 0-4, 6-8, 10-13, 20-23), after the sounds started
// ("once") in the last frame became "unchanged". True when the status flag that holds P reset
// (the previous frame's) kept P's lamps and sounds dark.
bool writeSystemElements(int32_t* panel, int32_t* sound);

// Panel 18.
void writeSpeedBar(int32_t* panel);

// The status interface: the flags and the status limit from the elements read back, then the
// flags mirrored to panel 52-59, 70, 71 when ATCdisplay is not 0. Returns the status limit.
double readStatusInterface(int32_t* panel, const int32_t* sound);

// True when every element the status interface reads is 0 (panel 52-54, 57-59, 61, 62, 67,
// 70, 71 and sound 24): every flag is then 0, the limit PsMaxspeed and the mirror writes
// only the 0s the elements hold, so readStatusInterface needs none of the steps below.
bool statusInputsQuiet(const int32_t* panel, const int32_t* sound);

// The reading step by step, whatever the inputs: what readStatusInterface does unless they
// are quiet.
double readStatusInterfaceInFull(int32_t* panel, const int32_t* sound);

// The panel elements the status flags are read back from, as they stand before the mirror.
struct StatusReadBack {
    int32_t panel52, panel53, panel54, panel57, panel58, panel59, panel70, panel71;
};
StatusReadBack readStatusElements(const int32_t* panel);

// Digit POSITION (0 = units) of a decimal status word; a negative word has no digits.
int32_t statusDigit(int32_t word, int position);

void deriveStatusFlags(int32_t statusWord, const StatusReadBack& read);
double statusLimitKmh(const int32_t* panel, const int32_t* sound, const StatusReadBack& read);
void mirrorStatusFlags(int32_t* panel);  // panel 52-59, 70, 71 when ATCdisplay is not 0

// Panel 19.
void writeLimitBar(int32_t* panel, double limitKmh);

// Value of a bar of barFullNumber at barFullGauge km/h for a speed, in double precision.
int32_t barValue(double speedKmh);

}  // namespace corvane
