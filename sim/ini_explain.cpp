/*
 * Explains how the module reads its settings files and what Dispose would write back. scanFile
 * walks each source's lines by the profile functions' rules to find the key lines of the first
 * [DATA] section and to note stray lines. readValues runs the module's own load on probe records
 * to learn which keys a file really sets. explainIni lays the files over the defaults in the order
 * given, so a later file overrides an earlier one, then applies Load's replacements and learns
 * Dispose's texts from a scratch file. The result is one KeyExplanation per key, which
 * formatExplanation turns into a table and explanationEvents turns into event-log lines.
 */
#include "ini_explain.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

#include "host_os.h"
#include "platform/ini_lines.h"
#include "platform/platform.h"
#include "settings/setting_keys.h"
#include "settings/settings_record.h"

namespace corvane::sim {

namespace {

// Picks which of KnownKey's three member pointers is set, and how a value is formatted, compared
// and checked.
enum class Kind { Integer, Real, Text };

// Because low is above high, the check switchLow <= switchHigh in explainIni fails for every key
// that keeps these defaults, so no switch warning is made for it.
constexpr int32_t noSwitch = 1, noSwitchHigh = 0;  // low above high: not a switch

// What the values of a key mean. SWITCHLOW to SWITCHHIGH are the values a switch key knows;
// OTHERVALUES says what the others do. RANGE says which values Load replaces and with what.
struct KeyMeaning {
    SettingKey key;
    // Used only in the out-of-range warning, which is raised when replaceUnusable changed the
    // value.
    const char* range = nullptr;
    int32_t switchLow = noSwitch, switchHigh = noSwitchHigh;
    // Appended to the warning when the value Load uses lies outside switchLow..switchHigh.
    const char* otherValues = nullptr;
    const char* zeroMeans = nullptr;  // what 0, the value of a word, does
};

// Only keys whose values carry a meaning are listed here; meaningOf gives every other key a bare
// entry.
constexpr KeyMeaning meanings[] = {
    {.key = SettingKey::SnEnabled,
     .switchLow = 0,
     .switchHigh = 1,
     .otherValues = "only 1 switches Sn on: this value leaves Sn off",
     .zeroMeans = "Sn off"},
    {.key = SettingKey::PEnabled,
     .switchLow = 0,
     .switchHigh = 2,
     .otherValues = "lights the P lamps and sounds but never brakes, and the train runs unprotected: write 1 "
                    "(emergency mode), 2 (service mode) or 0 (off)",
     .zeroMeans = "P off"},
    {.key = SettingKey::PsEnabled,
     .switchLow = 0,
     .switchHigh = 1,
     .otherValues = "shows the Ps lamps and sounds but never brakes, and the train runs unprotected: write 1 (on) or "
                    "0 (off)",
     .zeroMeans = "Ps off"},
    {.key = SettingKey::EBEnabled,
     .switchLow = 0,
     .switchHigh = 1,
     .otherValues = "only 1 switches EB on: this value leaves EB off",
     .zeroMeans = "EB off"},
    {.key = SettingKey::LogEnabled, .range = "below 0 becomes 0"},
    {.key = SettingKey::PsMaxspeed, .range = "below Speedmeter becomes 120"},
    {.key = SettingKey::Speedmeter, .range = "0 or less becomes 65"},
    {.key = SettingKey::Psdecelerate, .range = "0 or less becomes 2.6"},
    {.key = SettingKey::Pdecelerate, .range = "0 or less becomes 2.4"},
    {.key = SettingKey::BarFullGauge, .range = "0 or less becomes 140"},
    {.key = SettingKey::BarFullNumber, .range = "0 or less becomes 60"},
    {.key = SettingKey::SnSpeedTimer, .range = "below 0 becomes 550"},
    {.key = SettingKey::DIR,
     .switchLow = 0,
     .switchHigh = 1,
     .otherValues = "only 1 switches the power cut with open doors on: this value leaves it off",
     .zeroMeans = "no power cut"},
    {.key = SettingKey::Margin, .range = "below 0 becomes 10"},
    {.key = SettingKey::ATCdisplay, .zeroMeans = "the status interface off"},
    {.key = SettingKey::West,
     .switchLow = 0,
     .switchHigh = 2,
     .otherValues = "acts as 0 (the standard P)",
     .zeroMeans = "the standard P"},
    {.key = SettingKey::Record, .zeroMeans = "the recorder off"},
};

// Each entry finds itself, so a count above 1 means a duplicate key; without this check, meaningOf
// would quietly return only the first match.
constexpr bool eachKeyMeansOneThing() {
    for (const KeyMeaning& a : meanings) {
        int count = 0;
        for (const KeyMeaning& b : meanings) count += a.key == b.key ? 1 : 0;
        if (count != 1) return false;
    }
    return true;
}
static_assert(eachKeyMeansOneThing());

// A key without a meaning above (the written-only texts) takes any value.
constexpr KeyMeaning meaningOf(SettingKey key) {
    for (const KeyMeaning& meaning : meanings) {
        if (meaning.key == key) return meaning;
    }
    // The other fields keep their defaults: no range, no switch, and no text for zero.
    return {key};
}

// The module's keys, in its order, with what their values mean.
struct KnownKey {
    const char* name;
    Kind kind;
    // Exactly one of integer, real and text is non-null, chosen by knownKey according to kind.
    int32_t SettingsRecord::*integer;
    double SettingsRecord::*real;
    char (SettingsRecord::*text)[settingsTextSize];
    KeyMeaning meaning;
    SettingExchange exchange;
};

// FIELD's type says which kind of key it is: int32_t, double or a text.
template <typename Field>
constexpr KnownKey knownKey(const char* name, Field SettingsRecord::*field, const KeyMeaning& meaning,
                            SettingExchange exchange) {
    // The branch is resolved at compile time, so each return only sees the member pointer type it
    // can store; any type other than int32_t or double is taken as the text array.
    if constexpr (std::is_same_v<Field, int32_t>) {
        return {name, Kind::Integer, field, nullptr, nullptr, meaning, exchange};
    } else if constexpr (std::is_same_v<Field, double>) {
        return {name, Kind::Real, nullptr, field, nullptr, meaning, exchange};
    } else {
        return {name, Kind::Text, nullptr, nullptr, field, meaning, exchange};
    }
}

// Expands each entry of CORVANE_SETTING_KEYS into a KnownKey that carries its name as a string;
// the trailing comma lets the expansions form the array's initializers.
#define CORVANE_KNOWN_KEY(name, exchange) \
    knownKey(#name, &SettingsRecord::name, meaningOf(SettingKey::name), SettingExchange::exchange),
// The index k of a key in this array also indexes ScannedFile::keys, FileValues::set, the texts
// from disposeTexts and the per-key vectors in explainIni.
constexpr KnownKey knownKeys[] = {CORVANE_SETTING_KEYS(CORVANE_KNOWN_KEY)};
#undef CORVANE_KNOWN_KEY
constexpr size_t keyCount = std::size(knownKeys);

constexpr const char* section = "DATA";

// The module hands its key names to the profile functions padded with blanks.
std::string padded(const char* name) {
    std::string key = name;
    // Names shorter than paddedKeyLength are filled with blanks up to it; longer names stay as
    // they are.
    key.resize(std::max<size_t>(key.size(), paddedKeyLength), ' ');
    return key;
}

// --- The lines of a file, scanned by the profile functions' rules ---

using platform::ini::sameName;
using platform::ini::trim;

// A linear search that compares names with sameName, the same comparison the line scanner uses.
std::optional<size_t> moduleKey(std::string_view name) {
    for (size_t k = 0; k < keyCount; ++k) {
        if (sameName(name, knownKeys[k].name)) return k;
    }
    return std::nullopt;
}

// Edits (letters changed, added or dropped, in any case) between A and B.
size_t editDistance(std::string_view a, std::string_view b) {
    // Levenshtein distance kept in a single row; a transposition counts as two changes, so
    // "Marign" against "Margin" gives 2.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous row's value at j-1 before row[j-1] is overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1,
                 diagonal + (platform::ini::lowerAscii(a[i - 1]) == platform::ini::lowerAscii(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The module's key a misspelt NAME probably means, or none.
const char* likelyKey(std::string_view name) {
    // Returns the first key, in table order, that lies within two edits, which need not be the
    // closest one.
    for (const KnownKey& known : knownKeys) {
        if (editDistance(name, known.name) <= 2) return known.name;
    }
    return nullptr;
}

// A key line of the first [DATA] section.
struct FoundKey {
    // 0 means the key has no line; lines are counted from 1.
    int line = 0;
    bool hasValue = false;
    std::string text;
};

struct ScannedFile {
    bool exists = false;
    bool dataSection = false;
    FoundKey keys[keyCount];
    std::vector<LineNote> notes;
};

// A UTF-16 file (known by its byte-order mark) as 8-bit text, for its line structure only:
// characters outside ASCII become '?'.
std::string narrowUtf16(std::string_view bytes) {
    // Called only after a byte-order mark has been seen, so bytes holds at least two bytes; FF
    // first means little-endian.
    const bool little = bytes[0] == '\xFF';
    std::string text;
    // Starting at 2 skips the mark, and an odd trailing byte is dropped. A surrogate pair turns
    // into two '?'.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        unsigned unit = little ? (second << 8 | first) : (first << 8 | second);
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The note for a second line of KNOWN when line FIRST holds it: which line the module reads, and
// which one Dispose writes (none, for a key it only reads: then the first line is the one to edit).
std::string repeatedKey(const KnownKey& known, int first) {
    const std::string name = known.name, line = "line " + std::to_string(first);
    // Each exchange gets its own advice about which line to edit; writtenOnly falls through to the
    // message after the switch.
    switch (known.exchange) {
        case SettingExchange::readWritten:
            return name + " again: ignored; " + line + " counts, and is the line Dispose rewrites";
        case SettingExchange::readOnly:
            return name + " again: ignored; " + line + " counts, and Dispose never writes " + name +
                   " back: to change it, change " + line;
        case SettingExchange::writtenOnly: break;
    }
    return name + " again: ignored; the module never reads " + name + ", and Dispose rewrites " + line;
}

ScannedFile scanFile(const IniSource& source) {
    ScannedFile scan;
    // A file that cannot be opened, whether missing or unreadable, is reported with exists still
    // false.
    std::ifstream in(os::pathOf(source.path), std::ios::binary);
    if (!in) return scan;
    scan.exists = true;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a UTF-16 mark triggers the conversion; all other bytes are scanned as they are.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) bytes = narrowUtf16(bytes);
    const std::string_view all = bytes;

    // beforeSections covers the lines above the first header, and laterData covers a repeated
    // [DATA]; both are ignored by the module.
    enum class Where { beforeSections, data, laterData, other };
    Where where = Where::beforeSections;
    std::string sectionName;
    auto note = [&](int line, const std::string& text) { scan.notes.push_back({source.label, line, text}); };
    int number = 0;
    // lineAt gives the span of one line and pos moves on to its end; number counts lines from 1,
    // including those that are skipped.
    for (size_t pos = 0; pos < all.size();) {
        const platform::ini::Line line = platform::ini::lineAt(all, pos);
        pos = line.end;
        ++number;
        const platform::ini::Entry entry = platform::ini::classify(all, line);
        // Only headers and key lines matter here; lines that classify reports as other are passed
        // over.
        if (entry.kind == platform::ini::LineKind::other) continue;
        const std::string_view body = trim(all.substr(line.begin, line.textEnd - line.begin));
        if (entry.kind == platform::ini::LineKind::header) {
            // The name runs to the line's last ']'; one that would be [DATA] up to its first ']'
            // looks like it but is not.
            const std::string_view name = entry.name;
            // For "[DATA]x]" the header's name is "DATA]x" because it runs to the last ']', while
            // the text up to the first ']' is "DATA", so this note is made.
            if (!sameName(name, section) && sameName(trim(body.substr(1, body.find(']') - 1)), section)) {
                note(number, "a ']' after the header: the section name runs to the line's last ']', so this is " +
                                 inQuotes(name) + ", not [DATA], and the keys below it are not read");
            }
            // Only the first [DATA] header sets dataSection; any other header, and every later
            // [DATA], turns reading off until the next header.
            if (!sameName(name, section)) {
                where = Where::other;
                sectionName = name;
            } else if (scan.dataSection) {
                where = Where::laterData;
                note(number,
                     "a second [DATA] section: the module reads only the first, so every key under this "
                     "header is ignored");
            } else {
                where = Where::data;
                scan.dataSection = true;
            }
            continue;
        }
        const std::string_view name = entry.name;
        std::string_view value =
            entry.hasValue ? trim(all.substr(entry.valueBegin, line.textEnd - entry.valueBegin)) : std::string_view();
        // The value is cut at its first NUL byte and then trimmed again.
        value = trim(value.substr(0, value.find('\0')));
        const std::optional<size_t> key = moduleKey(name);
        // Outside the first [DATA] section, only the module's own keys earn a note; everything
        // else is left unmentioned.
        if (where != Where::data) {
            if (!key) continue;  // other sections are the business of other programs
            std::string place = where == Where::beforeSections ? "before any section"
                                : where == Where::laterData    ? "in the second [DATA] section"
                                                               : "in section [" + sectionName + "]";
            note(number, std::string(knownKeys[*key].name) + " " + place +
                             ": the module reads its keys only from the first [DATA] section, so this line is ignored");
            continue;
        }
        if (key) {
            FoundKey& found = scan.keys[*key];
            // The first line for a key is the one kept; every repeat only gets a note.
            if (found.line != 0) {
                note(number, repeatedKey(knownKeys[*key], found.line));
                continue;
            }
            found = FoundKey{number, entry.hasValue, std::string(value)};
            continue;
        }
        // The generic message, replaced or extended below for an empty name, a leading '#', an
        // unclosed '[' or a probable misspelling.
        std::string message = "'" + std::string(name) + "' is not a key of the module: ignored, and left as it is";
        if (name.empty()) {
            message = "a value without a key name: ignored, and left as it is";
        } else if (name.front() == '#') {
            message = "'#' does not start a comment in an INI file: this line is read as a key named " +
                      inQuotes(name) + ", which the module ignores (start comments with ';')";
        } else if (name.front() == '[') {
            message = inQuotes(name) + " lacks its ']': it is no section header, and the keys below stay in [DATA]";
        } else if (const char* likely = likelyKey(name)) {
            message += " (did you mean " + std::string(likely) + "?)";
        }
        note(number, message);
    }
    return scan;
}

// --- Values ---

std::string formatInteger(int32_t value) { return std::to_string(value); }

// The shortest text that reads back as VALUE.
std::string formatReal(double value) {
    char text[64];
    // to_chars with no format gives the shortest text that reads back exactly; if the buffer were
    // too short, the text is "?".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

std::string valueText(const KnownKey& known, const SettingsRecord& record) {
    switch (known.kind) {
        case Kind::Integer: return formatInteger(record.*known.integer);
        case Kind::Real: return formatReal(record.*known.real);
        case Kind::Text: return record.*known.text;
    }
    return {};
}

bool sameValue(const KnownKey& known, const SettingsRecord& a, const SettingsRecord& b) {
    switch (known.kind) {
        case Kind::Integer: return a.*known.integer == b.*known.integer;
        case Kind::Real:
            // NaN is never equal to itself, so two NaNs count as equal here; otherwise a NaN would
            // always look like a changed value.
            return a.*known.real == b.*known.real || (std::isnan(a.*known.real) && std::isnan(b.*known.real));
        case Kind::Text: return std::strcmp(a.*known.text, b.*known.text) == 0;
    }
    return true;
}

// A record whose numbers all hold one of two values that no file is expected to hold: a file
// that leaves a field at both has not set it.
SettingsRecord probeRecord(int which) {
    // Two records with different sentinel numbers, because a file might by chance hold one of the
    // sentinels.
    SettingsRecord record;
    for (const KnownKey& known : knownKeys) {
        if (known.integer) record.*known.integer = which == 0 ? INT32_MIN + 7 : INT32_MIN + 11;
        if (known.real) record.*known.real = which == 0 ? -1.25e300 : -2.5e300;
    }
    return record;
}

// What the module's own reading takes from one file: for each key, the value if the file sets
// it.
struct FileValues {
    bool set[keyCount] = {};
    SettingsRecord values;
};

// A file may set a key to the first probe's own sentinel, say INT32_MIN+7. Then a equals
// untouchedA, but b changes away from INT32_MIN+11, so the key still counts as set.
FileValues readValues(const std::string& path) {
    SettingsRecord a = probeRecord(0), b = probeRecord(1);
    a.load(path.c_str());
    b.load(path.c_str());
    const SettingsRecord untouchedA = probeRecord(0), untouchedB = probeRecord(1);
    FileValues file;
    file.values = a;
    for (size_t k = 0; k < keyCount; ++k) {
        const KnownKey& known = knownKeys[k];
        // Text keys are never marked as set, so explainIni takes no text from a file.
        if (known.kind == Kind::Text) continue;
        file.set[k] = !sameValue(known, a, untouchedA) || !sameValue(known, b, untouchedB);
        // When a differs from its untouched probe, a's value, already copied into file.values, is
        // the file's value.
        if (!file.set[k] || !sameValue(known, a, untouchedA)) continue;
        // The file holds the first probe's own value: the second probe has it.
        if (known.integer) file.values.*known.integer = b.*known.integer;
        if (known.real) file.values.*known.real = b.*known.real;
    }
    return file;
}

// The texts Dispose writes for RECORD, by the module's own writing, into a scratch file.
std::vector<std::string> disposeTexts(SettingsRecord record) {
    record.clearLogFlags();
    std::error_code ec;
    static int serial = 0;
    // The clock stamp together with the serial counter keeps the scratch names of successive calls
    // apart.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path(ec) /
        ("corvane-sim-explain-" + std::to_string(stamp) + "-" + std::to_string(++serial) + ".ini");
    std::vector<std::string> texts;
    const std::string path = os::textOf(scratch);
    // Writes the record through the module's own writing, then reads each key back with the padded
    // name; an empty default marks a key that is absent.
    record.transfer(path.c_str(), SettingsRecord::Direction::writing);
    for (const KnownKey& known : knownKeys) {
        char text[1024];
        platform::getProfileString(section, padded(known.name).c_str(), "", text, sizeof text, path.c_str());
        // A key the module reads but never writes (Record) is not in the file.
        texts.emplace_back(text[0] != '\0' ? text : "(not written)");
    }
    // The scratch file is removed through ec, so a failure to remove it is not reported.
    std::filesystem::remove(scratch, ec);
    return texts;
}

// --- Warnings about a value's text ---

// The length of the number at the start of TEXT as an integer key reads it: a sign, a 0x, 0o
// or 0b prefix and digits.
size_t integerPrefix(std::string_view text, bool& prefixed) {
    // "0x1F" sets prefixed and gives 4. "-" or "0x" with no digits after it gives 0. After any
    // prefix, hex digits count as digits, even after 0o or 0b.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    prefixed =
        i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'o' || text[i + 1] == 'b');
    if (prefixed) i += 2;
    const size_t digits = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                               (prefixed && std::isxdigit(static_cast<unsigned char>(text[i])))))
        ++i;
    return i == digits ? 0 : i;
}

bool wholeReal(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    // The whole text must be consumed, so trailing blanks or letters make it unreadable.
    std::strtod(text.c_str(), &end);
    return *end == '\0';
}

// What is wrong with a text that a real-number key cannot read.
std::string unreadableReal(const std::string& text) {
    std::string withPoint = text;
    std::replace(withPoint.begin(), withPoint.end(), ',', '.');
    // "2,8" becomes "2.8", which reads whole, so the decimal-comma message is chosen.
    if (text.find(',') != std::string::npos && wholeReal(withPoint)) {
        return inQuotes(text) + " has a decimal comma, which is not a number to the module: write " + withPoint;
    }
    const size_t comment = text.find_first_of(";#");
    // For "2.8 ; fast", the part before ';', trimmed, is "2.8", which reads whole, so the comment
    // message is chosen.
    if (comment != std::string::npos && wholeReal(std::string(trim(std::string_view(text).substr(0, comment))))) {
        return inQuotes(text) +
               " has a comment after the value, which makes the whole value unreadable: put the "
               "comment on a line of its own";
    }
    return inQuotes(text) + " is not a number the module can read (a plain number with a point, such as 2.8)";
}

// What is surprising in the text of an integer key that reads as VALUE; empty when nothing is.
std::string integerSurprise(std::string_view text, int32_t value) {
    bool prefixed = false;
    const size_t length = integerPrefix(text, prefixed);
    const std::string number = std::to_string(value);
    // No number at the start at all: the text is quoted together with the value the module
    // produced from it.
    if (length == 0) return inQuotes(text) + " is not a number: the module reads it as " + number;
    std::string_view rest = trim(text.substr(length));
    if (rest.empty()) {
        if (prefixed) return inQuotes(text) + " reads as " + number + ", and Dispose writes it as " + number;
        // Leading zeros and a plus sign are harmless; a number beyond 32 bits wraps.
        std::string_view digits = text.substr(text[0] == '+' || text[0] == '-' ? 1 : 0);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        // The magnitude drops the sign of a negative value, so that it can be compared with
        // digits, which have no sign either.
        const std::string magnitude = value < 0 ? number.substr(1) : number;
        if (digits != magnitude) return inQuotes(text) + " is beyond the 32-bit range and reads as " + number;
        return {};
    }
    // The first character after the number and the blanks that follow it decides which message is
    // given.
    switch (rest.front()) {
        case ',':
            return inQuotes(text) + " has a decimal comma: the module reads " + number +
                   ", the digits before it, and Dispose writes " + number + " over the line";
        case '.':
            return inQuotes(text) + " is not a whole number: the module reads " + number +
                   ", the digits before the point, and Dispose writes " + number + " over the line";
        case ';':
        case '#':
            return inQuotes(text) + " has a comment after the value: the module reads " + number +
                   ", but Dispose writes " + number +
                   " over the line and the comment is lost (put comments on lines of their own)";
        default:
            return inQuotes(text) + " reads as " + number +
                   ": only the number at the start counts, and Dispose writes " + number + " over the rest";
    }
}

bool isQuoted(std::string_view text) {
    // A text counts as quoted only when the same kind of quote mark opens and closes it.
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

}  // namespace

int IniExplanation::warningCount() const {
    // The file notes plus the warnings of every key.
    int count = static_cast<int>(notes.size());
    for (const KeyExplanation& key : keys) count += static_cast<int>(key.warnings.size());
    return count;
}

IniExplanation explainIni(const std::vector<IniSource>& sources) {
    IniExplanation result;
    // Every file's values are copied in only for the keys that file sets, so a later file
    // overrides an earlier one.
    SettingsRecord record;  // the defaults, then each file over them, as the module reads them
    std::vector<ScannedFile> scans;
    // For each key: the source whose value the record holds (-1: the default).
    std::vector<int> from(keyCount, -1);
    // For each key: the last source with a line for it, and what the record held before that
    // source.
    std::vector<int> lineSource(keyCount, -1);
    // Holds the record as it was just before the source that owns the key's shown line, so an
    // unreadable real can name the value the module keeps instead.
    std::vector<SettingsRecord> before(keyCount);
    // True when the source with the key's shown line also set the key, meaning that line was
    // readable.
    std::vector<bool> lineRead(keyCount, false);
    for (size_t s = 0; s < sources.size(); ++s) {
        scans.push_back(scanFile(sources[s]));
        const ScannedFile& scan = scans.back();
        if (!scan.exists) {
            result.missing.push_back(sources[s].label);
            continue;
        }
        // The note about Dispose adding the section is given only for the last source.
        if (!scan.dataSection) {
            result.notes.push_back(
                {sources[s].label, 0,
                 "no [DATA] section: the module reads nothing from this file" +
                     std::string(s + 1 == sources.size() ? "; Dispose adds the section at its end" : "")});
        }
        const FileValues values = readValues(sources[s].path);
        for (size_t k = 0; k < keyCount; ++k) {
            // lineSource and before are updated before this file's value goes into record, so
            // before[k] excludes it.
            if (scan.keys[k].line != 0) {
                lineSource[k] = static_cast<int>(s);
                before[k] = record;
                lineRead[k] = values.set[k];
            }
            if (!values.set[k]) continue;
            const KnownKey& known = knownKeys[k];
            if (known.integer) record.*known.integer = values.values.*known.integer;
            if (known.real) record.*known.real = values.values.*known.real;
            from[k] = static_cast<int>(s);
        }
        result.notes.insert(result.notes.end(), scan.notes.begin(), scan.notes.end());
    }

    // used holds the record after Load's replacements; record keeps the values as read, for
    // comparison.
    SettingsRecord used = record;
    used.replaceUnusable();  // Load's checks
    const std::vector<std::string> writes = disposeTexts(used);

    for (size_t k = 0; k < keyCount; ++k) {
        const KnownKey& known = knownKeys[k];
        KeyExplanation key;
        key.key = known.name;
        key.writes = writes[k];
        const int ls = lineSource[k];
        // The line shown is the one from the last source that has a line for the key, which need
        // not be the source the value came from.
        const FoundKey* found = ls >= 0 ? &scans[ls].keys[k] : nullptr;
        if (found != nullptr) {
            key.file = sources[ls].label;
            key.line = found->line;
            key.text = found->text;
        }
        auto warn = [&](const std::string& text) { key.warnings.push_back(text); };
        // Where the value came from, in a few words.
        auto origin = [&](int source) {
            return source < 0 ? std::string("the default") : "the value " + sources[source].label + " sets";
        };

        // Text keys are written but never read, so the only warning they get is about a line whose
        // text Dispose would overwrite.
        if (known.kind == Kind::Text) {
            key.used = "-";
            key.origin = Origin::WrittenOnly;
            key.why = "written only, never read";
            if (found != nullptr && found->text != key.writes) {
                warn("the module never reads " + key.key + ", and Dispose writes " + inQuotes(key.writes) + " over " +
                     inQuotes(found->text));
            }
            result.keys.push_back(std::move(key));
            continue;
        }

        key.used = valueText(known, used);
        // A value counts as replaced when replaceUnusable changed it.
        const bool replaced = !sameValue(known, record, used);
        if (replaced) {
            key.origin = Origin::Replaced;
            key.why = "replaced by Load";
        } else if (from[k] >= 0) {
            key.origin = Origin::Read;
            // If Corvane.ini sets a key and a later file has an unreadable line for it, from and
            // ls differ and the reason names Corvane.ini.
            key.why = from[k] == ls ? "read" : "read from " + sources[from[k]].label;
        } else {
            key.origin = Origin::Default;
            // The reason for a default is chosen by how the line failed: there is no line, there
            // is no value, or the text could not be used.
            key.why = found == nullptr                          ? "default (no line)"
                      : !found->hasValue || found->text.empty() ? "default (no value)"
                                                                : "default (text unusable)";
        }

        if (found != nullptr && !found->hasValue) {
            warn(inQuotes(key.key) + " has no '=': the module reads it as missing and uses " + origin(from[k]) +
                 "; Dispose writes " + key.key + "=" + key.writes + " on this line");
        } else if (found != nullptr && found->text.empty()) {
            warn(key.key + "= has no value: the module keeps " + origin(from[k]));
        } else if (found != nullptr) {
            std::string_view text = found->text;
            // The quotes are removed only for the checks below; the warnings still quote the text
            // as found.
            if (isQuoted(text)) text = text.substr(1, text.size() - 2);
            // A real key whose line exists but was not set by that file's load is unreadable, so
            // the value before that source stays.
            if (known.kind == Kind::Real && !lineRead[k]) {
                warn(unreadableReal(found->text) + ". The module uses " + origin(from[k]) + " (" +
                     valueText(known, before[k]) + "), and Dispose writes " + key.writes + " over this line");
            } else if (known.kind == Kind::Integer && lineRead[k]) {
                std::string surprise = integerSurprise(text, record.*known.integer);
                // The meaning of zero is added only to an existing surprise. For example, "off"
                // reads as 0 and is then explained with zeroMeans.
                if (known.meaning.zeroMeans != nullptr && record.*known.integer == 0 && !surprise.empty())
                    surprise += std::string(", which means ") + known.meaning.zeroMeans;
                if (!surprise.empty()) warn(surprise);
            }
            if (isQuoted(found->text)) {
                warn("the quotes around " + inQuotes(text) +
                     " are taken off, and Dispose writes the value without them");
            }
        }
        // Keys that keep noSwitch skip this check. For P=3 the value is above switchHigh 2, so
        // otherValues is appended.
        if (known.meaning.switchLow <= known.meaning.switchHigh) {
            const int32_t v = used.*known.integer;
            if (v < known.meaning.switchLow || v > known.meaning.switchHigh) {
                warn(key.key + "=" + key.used + " " + known.meaning.otherValues);
            }
        }
        // The value as read is quoted along with the range rule that replaced it.
        if (replaced) {
            warn(key.key + " " + valueText(known, record) + " is out of range (" + known.meaning.range +
                 "): Load uses " + key.used + ", and Dispose writes " + key.writes + " back");
        }
        result.keys.push_back(std::move(key));
    }
    return result;
}

// Applies the same layering as explainIni, but through plain loads into one record, followed by
// Load's replacements.
SettingsRecord settingsAfterLoad(const std::vector<IniSource>& sources) {
    SettingsRecord record;
    for (const IniSource& source : sources) record.load(source.path.c_str());
    record.replaceUnusable();
    return record;
}

namespace {

std::string cell(std::string text, size_t width) {
    // A text longer than width keeps width-3 characters plus "..."; every result is padded with
    // blanks to exactly width.
    if (text.size() > width) text = text.substr(0, width - 3) + "...";
    text.resize(width, ' ');
    return text;
}

// A warning about LINE of FILE (none when 0) as compilers and linters write it, so that an
// editor jumps to the line: "Corvane.ini:4: warning: TEXT".
std::string locatedWarning(const std::string& file, int line, const std::string& text) {
    if (file.empty()) return "warning: " + text;
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": warning: " + text;
}

// The same for the event log: "Corvane.ini line 4: TEXT".
std::string eventWarning(const std::string& file, int line, const std::string& text) {
    // Uses the same choices as locatedWarning, but in the wording of the event log.
    if (file.empty()) return "setting warning: " + text;
    return "setting warning: " + file + (line > 0 ? " line " + std::to_string(line) : std::string()) + ": " + text;
}

}  // namespace

std::string formatExplanation(const IniExplanation& e) {
    std::string out;
    // Missing files are listed before the table.
    for (const std::string& label : e.missing) {
        out += label + ": no such file: every key keeps its default" + "\n";
    }
    out += "key            line  text found            module uses  why                       Dispose writes\n";
    for (const KeyExplanation& key : e.keys) {
        char line[16];
        // %4d right-aligns the number in four places, matching the "   -" used when a key has no
        // line.
        std::snprintf(line, sizeof line, "%4d", key.line);
        std::string row = cell(key.key, 15) + (key.line > 0 ? line : std::string("   -")) + "  " +
                          cell(key.line > 0 ? key.text : "-", 22) + cell(key.used, 13) + cell(key.why, 26) + key.writes;
        out += row + "\n";
        for (const std::string& w : key.warnings) out += locatedWarning(key.file, key.line, w) + "\n";
    }
    if (!e.notes.empty()) out += "\nOther lines:\n";
    for (const LineNote& note : e.notes) out += locatedWarning(note.file, note.line, note.text) + "\n";
    // The summary counts the same warnings as warningCount, with a plural form for more than one.
    const int warnings = e.warningCount();
    out += "\n" +
           (warnings == 0 ? std::string("no warnings")
                          : std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s")) +
           "\n";
    return out;
}

std::vector<std::string> explanationEvents(const IniExplanation& e) {
    std::vector<std::string> lines;
    std::string defaults;
    for (const KeyExplanation& key : e.keys) {
        // A written-only key with no line has nothing to report, so it gets no line.
        if (key.origin == Origin::WrittenOnly && key.line == 0) continue;
        // Keys that keep their default quietly are gathered into one line instead of one line
        // each.
        if (key.line == 0 && key.origin == Origin::Default && key.warnings.empty()) {
            defaults += (defaults.empty() ? "" : ", ") + key.key;
            continue;
        }
        std::string text = "setting " + key.key;
        if (key.line > 0)
            text += " (" + key.file + " line " + std::to_string(key.line) + ": " + inQuotes(key.text) + ")";
        text += key.origin == Origin::WrittenOnly ? ": " + key.why : ": uses " + key.used + ", " + key.why;
        text += "; Dispose writes " + key.writes;
        lines.push_back(text);
        for (const std::string& w : key.warnings) lines.push_back(eventWarning(key.file, key.line, w));
    }
    for (const LineNote& note : e.notes) lines.push_back(eventWarning(note.file, note.line, note.text));
    if (lines.empty()) {
        std::string files;
        // Two missing files give "no A and no B"; if none is missing, the line says that no key is
        // set.
        for (const std::string& label : e.missing) files += (files.empty() ? "" : " and no ") + label;
        lines.push_back("settings: " + (files.empty() ? std::string("no key set") : "no " + files) +
                        ", every setting at its default");
    } else if (!defaults.empty()) {
        // The gathered defaults are reported only when at least one other line was made.
        lines.push_back("settings at their defaults: " + defaults);
    }
    return lines;
}

}  // namespace corvane::sim
