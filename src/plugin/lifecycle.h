// The module's life: start-up and attach when the platform loads it, Load, Initialize, Dispose.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace corvane {

// The INI path beside the module, derived by the attach routine; empty when it could not be.
constexpr uint32_t modulePathSize = platform::pathBufferSize;
extern char modulePath[modulePathSize];
// The module's own file as the attach routine found it; empty when unknown or too long. Load
// works out the records folder from it.
extern char moduleOwnFile[modulePathSize];

void staticStartup();     // builds the settings record and reads ./ATS.INI
void attachModule();      // finds the INI file beside the module and reads it
void startUpAndAttach();  // what loading the module runs: the two above, in this order
// The attach routine for the module file MODULEFILE (null: unknown). Hosts that link the module's
// code into themselves call it with the file they loaded.
void attachModuleFile(const char* moduleFile);

// The INI path for a module file: the file name's extension (".dll" in any letter case on
// Windows, ".so" elsewhere) replaced by ".ini", or ".ini" appended when there is none. False
// when the result does not fit.
bool iniPathForModule(const char* moduleFile, char* out, uint32_t size);

void loadSettingsIntoState();  // Load
void initializeRun();          // Initialize
void disposeModule();          // Dispose

}  // namespace corvane
