#include "settings/settings_record.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "core/file_name.h"
#include "platform/platform.h"

namespace corvane {

namespace {

constexpr const char* section = "DATA";

// Every key of the INI file, in the order of the list, with its field of the record.
struct KeyEntry {
    char paddedName[paddedKeyLength + 1];  // as the profile functions get it
    int32_t SettingsRecord::*integer;
    double SettingsRecord::*real;
    char (SettingsRecord::*text)[settingsTextSize];  // written only, never read
    bool writtenBack;
};

// FIELD's type says which kind of key it is: int32_t, double or a text.
template <typename Field>
constexpr KeyEntry keyEntry(const char* name, SettingExchange exchange, Field SettingsRecord::*field) {
    KeyEntry entry{};
    int length = 0;
    for (; name[length] != '\0'; ++length) entry.paddedName[length] = name[length];
    for (; length < paddedKeyLength; ++length) entry.paddedName[length] = ' ';
    if constexpr (std::is_same_v<Field, int32_t>) {
        entry.integer = field;
    } else if constexpr (std::is_same_v<Field, double>) {
        entry.real = field;
    } else {
        entry.text = field;
    }
    entry.writtenBack = exchange != SettingExchange::readOnly;
    return entry;
}

#define CORVANE_KEY_ENTRY(name, exchange) keyEntry(#name, SettingExchange::exchange, &SettingsRecord::name),
constexpr KeyEntry keyTable[] = {CORVANE_SETTING_KEYS(CORVANE_KEY_ENTRY)};
#undef CORVANE_KEY_ENTRY

#define CORVANE_KEY_FITS(name, exchange) static_assert(sizeof #name - 1 <= paddedKeyLength);
CORVANE_SETTING_KEYS(CORVANE_KEY_FITS)
#undef CORVANE_KEY_FITS

// The list's exchange agrees with the field's type: texts are written only.
constexpr bool textsWrittenOnly() {
    int n = 0;
    for (const KeyEntry& key : keyTable) n += key.text == nullptr ? 1 : 0;
    return n == readableSettingCount;
}
static_assert(textsWrittenOnly());

// Values are read into a buffer of this size, so at most 255 characters come back.
constexpr size_t readBufferSize = 256;

// A double goes out in "%f", except where that text would read back as a different kind of
// value; those go out in exponent form with 17 significant digits, which reads back exactly:
// - a value so large (about 1e248 and more) that its "%f" text would not come back whole
//   through the read buffer: cut to 255 characters it would read back as another number;
// - a positive value below 0.0000005, whose "%f" text "0.000000" would read back as 0, which
//   Load replaces by the default.
void formatDouble(char* text, size_t size, double value) {
    const int length = std::snprintf(text, size, "%f", value);
    const bool cut = length < 0 || static_cast<size_t>(length) >= readBufferSize;
    const bool lostToZero = !cut && value > 0.0 && !(std::strtod(text, nullptr) > 0.0);
    if (cut || lostToZero) std::snprintf(text, size, "%.17g", value);
}

// The text of KEY, cut as the profile functions cut it.
void readText(char (&text)[readBufferSize], const char* key, const char* path) {
    platform::getProfileString(section, key, "", text, sizeof text, path);
}

// Notes TEXT as the unusable text of a key read from PATH, or clears the note when TEXT is null.
void noteUnusable(UnusableText& note, const char* text, const char* path) {
    note = {};
    if (text == nullptr) return;
    setText(note.text, text);
    setText(note.file, path + fileNameStart(path));
}

// A double key takes the file's text only when it is a whole number in decimal notation.
void readDouble(double& field, UnusableText& note, const char* key, const char* path) {
    char text[readBufferSize];
    readText(text, key, path);
    if (text[0] == '\0') return;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (*end == '\0') field = value;
    noteUnusable(note, *end == '\0' ? nullptr : text, path);
}

// An integer key whose text is present but not an optional sign and digits is noted: the
// profile functions read only its leading number.
void checkIntegerText(UnusableText& note, const char* key, const char* path) {
    char text[readBufferSize];
    readText(text, key, path);
    if (text[0] == '\0') return;
    const char* c = text + (text[0] == '-' || text[0] == '+' ? 1 : 0);
    bool plain = *c != '\0';
    for (; *c != '\0'; ++c) plain = plain && *c >= '0' && *c <= '9';
    noteUnusable(note, plain ? nullptr : text, path);
}

}  // namespace

SettingsRecord::SettingsRecord(const char* path) { load(path); }

bool SettingsRecord::load(const char* path) {
    if (!setText(lastPath, path[0] == '\0' ? defaultPath : path)) {
        lastPath[0] = '\0';
        return false;
    }
    if (!platform::fileExists(lastPath)) return false;
    const platform::ProfileReadBatch oneReadOfTheFile;
    transfer(lastPath, Direction::reading);
    return true;
}

bool SettingsRecord::transfer(const char* file, Direction direction) {
    int readable = 0;
    // All keys go to the file in one write where the platform allows it.
    char texts[std::size(keyTable)][1024];
    platform::ProfileEntry entries[std::size(keyTable)];
    uint32_t count = 0;
    for (const KeyEntry& key : keyTable) {
        if (direction == Direction::reading) {
            if (key.integer) {
                this->*key.integer = platform::getProfileInt(section, key.paddedName, this->*key.integer, file);
                checkIntegerText(unusable[readable++], key.paddedName, file);
            } else if (key.real) {
                readDouble(this->*key.real, unusable[readable++], key.paddedName, file);
            }
            continue;
        }
        if (!key.writtenBack) continue;
        char(&text)[1024] = texts[count];
        if (key.integer) {
            std::snprintf(text, sizeof text, "%d", static_cast<int>(this->*key.integer));
        } else if (key.real) {
            formatDouble(text, sizeof text, this->*key.real);
        } else {
            std::snprintf(text, sizeof text, "%s", this->*key.text);
        }
        entries[count++] = {key.paddedName, text};
    }
    return direction == Direction::reading || platform::writeProfileStrings(section, entries, count, file);
}

namespace {

// A double setting that is not a positive finite number is unusable.
void usablePositive(double& field, double replacement) {
    if (!(field > 0.0) || !std::isfinite(field)) field = replacement;
}

void usablePositive(int32_t& field, int32_t replacement) {
    if (field <= 0) field = replacement;
}

void usableNonNegative(int32_t& field, int32_t replacement) {
    if (field < 0) field = replacement;
}

}  // namespace

void SettingsRecord::replaceUnusable() {
    usablePositive(Speedmeter, 65);
    if (PsMaxspeed < Speedmeter) PsMaxspeed = 120;
    usablePositive(Psdecelerate, 2.6);
    usablePositive(Pdecelerate, 2.4);
    usablePositive(BarFullGauge, 140.0);
    usablePositive(BarFullNumber, 60);
    usableNonNegative(SnSpeedTimer, 550);
    usableNonNegative(Margin, 10);
    usableNonNegative(LogEnabled, 0);
}

void SettingsRecord::clearLogFlags() {
    setText(OutputLogPs, "false");
    setText(OutputLogP, "false");
    setText(OutputLogSn, "false");
}

void copyReadableSettings(const SettingsRecord& record, SettingValue (&values)[readableSettingCount]) {
    int n = 0;
    for (const KeyEntry& key : keyTable) {
        if (key.text != nullptr) continue;
        SettingValue& v = values[n++];
        v = {key.paddedName, key.real != nullptr, key.integer ? record.*key.integer : 0,
             key.real ? record.*key.real : 0.0};
    }
}

}  // namespace corvane
