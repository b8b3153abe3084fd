/*
 * Carries the module through its life. Loading builds the default settings record, then the attach
 * step finds the INI file beside the module and reads it. Load makes unusable settings usable and
 * copies them into the basics and into each system. Initialize zeroes speed and distance and
 * starts every system afresh. Dispose writes the settings back.
 */
#include "plugin/lifecycle.h"

#include <cstring>

#include "cab/cab.h"
#include "core/basics.h"
#include "core/file_name.h"
#include "eb/eb.h"
#include "p/p.h"
#include "platform/platform.h"
#include "ps/ps.h"
#include "settings/settings_record.h"
#include "sn/sn.h"

namespace corvane {

// The status interface works from the moment the INI files are read: its setting is copied
// after each reading.
void staticStartup() {
    settings = SettingsRecord("");
    cabReadStatusSetting(settings);
}

// Example: "C:\x\Corvane.DLL" gives "C:\x\Corvane.ini". The extension counts only when the file
// name is longer than it, so a file named just ".dll" becomes ".dll.ini".
bool iniPathForModule(const char* moduleFile, char* out, uint32_t size) {
#ifdef _WIN32
    constexpr const char* extension = ".dll";
    constexpr bool anyCase = true;
#else
    constexpr const char* extension = ".so";
    constexpr bool anyCase = false;
#endif
    size_t length = std::strlen(moduleFile);
    size_t nameStart = fileNameStart(moduleFile);
    size_t extLength = std::strlen(extension);
    size_t stem = length;
    if (length - nameStart > extLength) {
        const char* tail = moduleFile + length - extLength;
        bool match = true;
        for (size_t i = 0; i < extLength; ++i) {
            char c = tail[i];
            if (anyCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            match = match && c == extension[i];
        }
        if (match) stem = length - extLength;
    }
    // Five bytes are ".ini" and its terminating zero.
    if (stem + 5 > size) return false;
    std::memcpy(out, moduleFile, stem);
    std::memcpy(out + stem, ".ini", 5);
    return true;
}

void startUpAndAttach() {
    staticStartup();
    attachModule();
}

void attachModule() {
    char file[modulePathSize];
    attachModuleFile(platform::moduleFilePath(file, sizeof file) ? file : nullptr);
}

void attachModuleFile(const char* file) {
    // Both buffers are cleared first, so an unknown or too long file leaves them empty rather than
    // holding an earlier attach's path.
    modulePath[0] = moduleOwnFile[0] = '\0';
    if (file != nullptr && std::strlen(file) < modulePathSize) std::memcpy(moduleOwnFile, file, std::strlen(file) + 1);
    // An INI path that does not fit stays empty, and no file is read.
    if (file != nullptr && !iniPathForModule(file, modulePath, modulePathSize)) modulePath[0] = '\0';
    if (modulePath[0] != '\0') settings.load(modulePath);
    cabReadStatusSetting(settings);
}

void loadSettingsIntoState() {
    // Unusable values are replaced before anything is copied, so no system receives them.
    settings.replaceUnusable();
    const SettingsRecord& s = settings;
    basics.maxSpeedCapKmh = s.PsMaxspeed;
    basics.maxSpeedKmh = s.PsMaxspeed;
    basics.snEnabled = s.SnEnabled;
    basics.pEnabled = s.PEnabled;
    basics.psEnabled = s.PsEnabled;
    basics.ebEnabled = s.EBEnabled;
    basics.marginM = s.Margin;
    psLoad(s);
    pLoad(s);
    snLoad(s);
    cabLoad(s);
}

void initializeRun() {
    basics.speedKmh = 0.0f;
    basics.odometer = 0.0;
    basics.snWindowAM = 0.0;
    ebInitialize();
    snInitialize();
    psInitialize();
    pInitialize();
    cabInitialize();
}

void disposeModule() {
    settings.clearLogFlags();
    // When attach derived no path, the last path the record used is written instead.
    const char* path = modulePath[0] != '\0' ? modulePath : settings.lastPath;
    if (path[0] == '\0') return;  // no file was ever named
    settings.transfer(path, SettingsRecord::Direction::writing);
}

}  // namespace corvane
