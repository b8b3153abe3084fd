// The flight recorder at the module's boundary: Load starts a recording when the setting
// Record is 1, in the folder Corvane-records beside the module; the entry points hand it
// their calls.
#pragma once

#include "record/recorder.h"
#include "settings/settings_record.h"

namespace corvane {

// Load, after the settings were copied into the state: BEFORE holds them as they were read.
// A recording that starts at a later Load of the same loaded module begins with the calls that
// give a fresh module what this one carries from the drive before.
void startRecording(const SettingValue (&before)[readableSettingCount]);

// Load has run since the module was loaded (module-wide, zero at load).
extern bool loadedBefore;

// The folder of the recordings: Corvane-records beside the module file as the attach routine
// found it. False when the module's path is unknown or too long.
bool recordsFolder(char* out, uint32_t size);

// A call of an entry point, when a recording runs.
inline void recordCall(record::Kind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
    if (record::recorder.on) record::add(kind, a, b, c, d);
}

}  // namespace corvane
