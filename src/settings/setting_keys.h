// The keys of the INI file's [DATA] section, listed once: the settings record reads and writes
// them from this list (settings_record.cpp), and corvane-sim's --explain-ini explains them from
// it. Each key is the settings record's field of the same name, whose type says whether it is
// an integer, a real or a text.
#pragma once

#include <cstdint>

namespace corvane {

// How a key passes between the file and the record.
enum class SettingExchange : uint8_t {
    readWritten,  // read by Load, written back by Dispose
    readOnly,     // read, never written: a file that lacks it keeps lacking it
    writtenOnly,  // the module's own words, written, never read
};

// X(name, exchange) for each key, in the order the module reads and writes them.
// clang-format off
#define CORVANE_SETTING_KEYS(X)      \
    X(SnEnabled, readWritten)        \
    X(PEnabled, readWritten)         \
    X(PsEnabled, readWritten)        \
    X(EBEnabled, readWritten)        \
    X(LogEnabled, readWritten)       \
    X(PsMaxspeed, readWritten)       \
    X(Speedmeter, readWritten)       \
    X(Psdecelerate, readWritten)     \
    X(Pdecelerate, readWritten)      \
    X(BarFullGauge, readWritten)     \
    X(BarFullNumber, readWritten)    \
    X(SnSpeedTimer, readWritten)     \
    X(DIR, readWritten)              \
    X(Margin, readWritten)           \
    X(ATCdisplay, readWritten)       \
    X(West, readWritten)             \
    X(Record, readOnly)              \
    X(Version, writtenOnly)          \
    X(OutputLogSn, writtenOnly)      \
    X(OutputLogP, writtenOnly)       \
    X(OutputLogPs, writtenOnly)
// clang-format on

// Each key by name, numbered in the list's order.
enum class SettingKey : uint8_t {
#define CORVANE_SETTING_KEY(name, exchange) name,
    CORVANE_SETTING_KEYS(CORVANE_SETTING_KEY)
#undef CORVANE_SETTING_KEY
};

// The keys read from the INI file: SnEnabled to West, then Record.
#define CORVANE_SETTING_READ(name, exchange) +(SettingExchange::exchange != SettingExchange::writtenOnly ? 1 : 0)
inline constexpr int readableSettingCount = 0 CORVANE_SETTING_KEYS(CORVANE_SETTING_READ);
#undef CORVANE_SETTING_READ

// The module hands its key names to the profile functions padded with blanks to this length.
inline constexpr int paddedKeyLength = 17;

}  // namespace corvane
