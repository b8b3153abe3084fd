// Cab outputs: the commands returned to the host, the panel and the sound array.
#pragma once

#include <cstdint>

#include "settings/settings_record.h"

namespace corvane {

// The settings, and Initialize. The status interface works from the moment the INI files are
// read, before Load: its setting is copied then; the others are copied by Load.
void cabReadStatusSetting(const SettingsRecord& s);  // ATCdisplay
void cabLoad(const SettingsRecord& s);               // BarFullGauge, BarFullNumber, DIR
void cabInitialize();                                // the status flags

// Frame phases.
void formCommands();    // phase 3: brake and power from the handles and the demands so far
void reverserAndAux();  // in the output phase
// Phase 14. True when the status flag that holds P reset (the previous frame's) kept P's
// lamps and sounds dark in this frame; P's brake demand then drops.
bool writeOutputs(int32_t* panel, int32_t* sound);
void cabOneShotSoundsSent();  // phase 15: sound 8 from "once" to "unchanged"

}  // namespace corvane
