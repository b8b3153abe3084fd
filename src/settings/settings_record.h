// The one settings record, mirrored to the INI file: built with its defaults at start-up,
// read from the INI files when the module is loaded, written back in full by Dispose.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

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
    std::string Version = "ver2.20";
    std::string OutputLogSn = "false";
    std::string OutputLogP = "false";
    std::string OutputLogPs = "false";
    std::string defaultPath = "./ATS.INI";
    std::string lastPath;

    enum class Direction { reading, writing };

    SettingsRecord() = default;
    // Builds the record with its defaults, then loads PATH (the default path when empty).
    explicit SettingsRecord(const std::string& path);

    // Reads the file at PATH (or defaultPath when PATH is empty) over the record, if it
    // exists; remembers the path as lastPath. True if the file exists.
    bool load(const std::string& path);

    // Reads every readable key from, or writes every key to, the file at PATH. True when
    // every write succeeded (always true when reading).
    bool transfer(const std::string& path, Direction direction);

    // Load: replaces unusable values in the record itself, so that Dispose writes them back
    // usable (the defaults for non-positive scales and decelerations, 120 for a PsMaxspeed
    // below Speedmeter, the defaults for negative timers and margins, 0 for a negative
    // LogEnabled).
    void replaceUnusable();

    // Dispose: the log switches are always written back off.
    void clearLogFlags();
};

// The module's one record. Its texts are built before anything else of the module runs.
extern SettingsRecord settings;

}  // namespace corvane
