// The steps of the cab output phase, in the order writeOutputs runs them. Each step writes
// only its own elements and only under its condition; every other element keeps what the
// host's array holds.
#pragma once

#include <cstdint>

namespace corvane {

// Every sound element started ("once") in the last frame becomes "unchanged", before the
// groups are written: a group whose condition no longer holds would otherwise leave the start
// in the host's array, and a host starts the sound again for every "once" it reads.
void settleStartedSounds(int32_t* sound);

// Element groups copied from the systems' lamp and sound variables.
void writeSnElements(int32_t* panel, int32_t* sound);  // panel 0, 1; sounds 0, 1, 8, 20, 21, 22
void writeEbElements(int32_t* panel, int32_t* sound);  // panel 10, sound 3
// Panel 2-6; sounds 2, 23, 4, 6, 7. True when the status flag holds P reset.
bool writePElements(int32_t* panel, int32_t* sound);
void writePsElements(int32_t* panel, int32_t* sound);  // panel 11-15; sounds 10-13

// Panel 18.
void writeSpeedBar(int32_t* panel);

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
