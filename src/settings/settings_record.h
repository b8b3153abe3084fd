// The one settings record, mirrored to the INI file: built with its defaults at start-up,
// read from the INI files when the module is loaded, written back in full by Dispose.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "settings/setting_keys.h"

namespace corvane {

// A readable setting's key and value, copied out as plain data.
struct SettingValue {
    const char* key;  // padded with blanks, as the profile functions get it
    bool real;        // a double key
    int32_t integer;
    double number;
};

// The text of a readable key that was not a plain number: a double key that was therefore
// ignored, or an integer key that was read only up to the first character that is not a digit.
// Empty when the key's last text was usable.
struct UnusableText {
    char text[48];  // cut to 47 characters
    char file[64];  // the INI file's name, without its folder
};

// Room for a written-only text: the module's own words ("ver2.20", "false"). The file's values
// of these keys are never read into the record.
inline constexpr size_t settingsTextSize = 16;

struct SettingsRecord {
    int32_t SnEnabled = 0;
    int32_t PEnabled = 0;
    int32_t PsEnabled = 1;
    int32_t EBEnabled = 0;
    int32_t LogEnabled = 0;
    int32_t PsMaxspeed = 120;
    int32_t Speedmeter = 65;
    double Psdecelerate = 2.6;
    double Pdecelerate = 2.4;
    double BarFullGauge = 140.0;
    int32_t BarFullNumber = 60;
    int32_t SnSpeedTimer = 550;
    int32_t DIR = 0;
    int32_t Margin = 10;
    int32_t ATCdisplay = 0;
    int32_t West = 0;
    int32_t Record = 0;  // 1: the flight recorder runs from Load to Dispose; read, never written
    char Version[settingsTextSize] = "ver2.20";
    char OutputLogSn[settingsTextSize] = "false";
    char OutputLogP[settingsTextSize] = "false";
    char OutputLogPs[settingsTextSize] = "false";
    // The file read when no path is given (./ATS.INI; the tests name another of their own).
    char defaultPath[64] = "./ATS.INI";
    // Holds as much as the platform's longest path; a longer one is never opened.
    char lastPath[platform::pathBufferSize] = "";
    UnusableText unusable[readableSettingCount] = {};  // texts the last read could not take as they stood

    enum class Direction { reading, writing };

    SettingsRecord() = default;
    // Builds the record with its defaults, then loads PATH (the default path when empty).
    explicit SettingsRecord(const char* path);

    // Reads the file at PATH (or defaultPath when PATH is empty) over the record, if it
    // exists; remembers the path as lastPath. True if the file exists. A path that does not
    // fit lastPath (longer than any path the module makes) is not read, and lastPath is left
    // empty: a shortened path could name another file.
    bool load(const char* path);

    // Reads every readable key from, or writes every key to, the file at PATH. True when
    // every write succeeded (always true when reading).
    bool transfer(const char* path, Direction direction);

    // Load: replaces unusable values in the record itself, so that Dispose writes them back
    // usable (the defaults for non-positive scales and decelerations, 120 for a PsMaxspeed
    // below Speedmeter, the defaults for negative timers and margins, 0 for a negative
    // LogEnabled).
    void replaceUnusable();

    // Dispose: the log switches are always written back off.
    void clearLogFlags();
};

// The readable settings of RECORD in the order of the INI file.
void copyReadableSettings(const SettingsRecord& record, SettingValue (&values)[readableSettingCount]);

// Copies TEXT into a text of the record, cut to its room; false when it had to be cut.
template <size_t N>
bool setText(char (&field)[N], const char* text) {
    size_t length = 0;
    while (length + 1 < N && text[length] != '\0') ++length;
    for (size_t i = 0; i < length; ++i) field[i] = text[i];
    field[length] = '\0';
    return text[length] == '\0';
}

// The module's one record. Its texts are built before anything else of the module runs.
extern SettingsRecord settings;

}  // namespace corvane
