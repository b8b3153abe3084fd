/*
 * Turns a recording's header and records into the lines of a corvane-sim script. formatHeader
 * writes the title with identity and local time, the replay command, a warning for each setting
 * whose text was unusable or whose value Load changed, then one ini line per setting except
 * Record. formatRecord writes one command per record kind and, for frames, expect lines for the
 * four returned commands. The CommandState carries the last values written from one frame to the
 * next, so the caller must keep the same state across a recording.
 */
#include "record/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corvane_build.h"
#include "record/comment_lines.h"

namespace corvane::record {

namespace {

// A key name without the blanks it is padded with.
struct Key {
    const char* name;
    int length;
};

Key keyOf(const SettingValue& v) {
    int n = 0;
    while (v.key[n] != '\0' && v.key[n] != ' ') ++n;
    return {v.key, n};
}

// The kind is taken from A alone. A double is compared by its bits, so a NaN kept as read counts
// as the same, while 0.0 and -0.0 count as different and raise a warning.
bool sameValue(const SettingValue& a, const SettingValue& b) {
    if (!a.real) return a.integer == b.integer;
    return std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
}

// The shortest text of VALUE that reads back to the same double: a replay's settings are the
// recorded drive's to the last bit. Not-a-number and infinities as the C library reads them.
void formatDouble(char (&text)[40], double value) {
    if (std::isnan(value)) {
        std::snprintf(text, sizeof text, "nan");
        return;
    }
    // Fifteen digits are tried first because they suffice for most values; 17 significant digits
    // always read back to the same double, so the loop ends there. An infinity prints as "inf",
    // which strtod reads back, so it leaves at the first try.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) return;
    }
}

// The shortest text of VALUE that corvane-sim converts back to the same float. Infinities are
// written as a number beyond the float range, which converts to them.
bool formatFloat(char (&text)[40], float value) {
    // No text reads back to a NaN, so "0" is written and false tells the caller to add a line
    // saying the replay differs.
    if (std::isnan(value)) {
        std::snprintf(text, sizeof text, "0");
        return false;
    }
    if (std::isinf(value)) {
        std::snprintf(text, sizeof text, value > 0 ? "1e39" : "-1e39");
        return true;
    }
    // Nine significant digits always read back to the same float. The value is widened for printf
    // and the read-back narrowed again before comparing; 0.1f, for example, prints as 0.1 at six
    // digits and converts back to the same float.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(text, nullptr)) == value) return true;
    }
    return true;
}

void addValue(Text& out, const SettingValue& v) {
    if (v.real) {
        char text[40];
        formatDouble(text, v.number);
        out.add("%s", text);
    } else {
        out.add("%d", static_cast<int>(v.integer));
    }
}

// A text from an INI file in a comment: control characters would break the line.
void addQuoted(Text& out, const char* text) {
    // The copy is as large as the unusable text's own buffer, so a longer input is cut one byte
    // short of it; each byte below 0x20, such as a tab or a newline, becomes '?'.
    char clean[sizeof UnusableText{}.text];
    size_t n = 0;
    for (; text[n] != '\0' && n + 1 < sizeof clean; ++n)
        clean[n] = static_cast<unsigned char>(text[n]) < 0x20 ? '?' : text[n];
    clean[n] = '\0';
    out.add("\"%s\"", clean);
}

const char* unusableReason(const char* text, bool real) {
    // Checked in this order, so "1,5 ; note" names the comment, not the comma; a point is a fault
    // only for a whole-number setting.
    if (std::strchr(text, ';') != nullptr || std::strchr(text, '#') != nullptr) return "a comment after the value";
    if (std::strchr(text, ',') != nullptr) return "a decimal comma";
    if (!real && std::strchr(text, '.') != nullptr) return "a decimal point";
    return real ? "not a number" : "not a whole number";
}

void addWarnings(const Header& h, Text& out) {
    for (int i = 0; i < readableSettingCount; ++i) {
        const Key key = keyOf(h.before[i]);
        const UnusableText& u = h.unusable[i];
        if (u.text[0] != '\0') {
            out.add("# warning: %.*s: the text ", key.length, key.name);
            addQuoted(out, u.text);
            out.add(" in %s is not usable as it stands (%s); ", u.file, unusableReason(u.text, h.before[i].real));
            out.add(h.before[i].real ? "the module kept " : "the module read it as ");
            addValue(out, h.before[i]);
            out.add(".\n");
        }
        if (!sameValue(h.before[i], h.after[i])) {
            out.add("# warning: %.*s ", key.length, key.name);
            addValue(out, h.before[i]);
            out.add(" is out of range; the module used ");
            addValue(out, h.after[i]);
            out.add(" instead.\n");
        }
    }
}

void addExpect(Text& out, CommandState& commands, int field, const char* column, int32_t value) {
    // With brake 3 in two frames in a row, "expect brake == 3" is written once; while known is
    // false, as for the first frame or the first after a lost record, all four are written.
    if (commands.known && commands.value[field] == value) return;
    commands.value[field] = value;
    out.add("expect %s == %d\n", column, static_cast<int>(value));
}

}  // namespace

// The replay command as typed where the module ran: on Windows, in a command prompt in the
// release's folder, where corvane-sim.exe lies.
#ifdef _WIN32
constexpr const char* replayCommand = ".\\corvane-sim.exe";
#else
constexpr const char* replayCommand = "corvane-sim";
#endif

void formatHeader(const Header& h, Text& out) {
    const platform::LocalTime& d = h.date;
    // The version and build: corvane-sim finds the same words in the module file.
    out.add("# %s" CORVANE_RECORD_HEADER_TITLE "%04d-%02d-%02d %02d:%02d:%02d" CORVANE_RECORD_HEADER_END "\n",
            CORVANE_IDENTITY, d.year, d.month, d.day, d.hour, d.minute, d.second);
    out.add("# Replay: %s THIS-FILE; %s --check THIS-FILE says whether the module still\n", replayCommand,
            replayCommand);
    out.add("# decides as it did in this drive.\n");
    addWarnings(h, out);
    out.add("# The settings as the module read them, before Load replaced unusable values. Record is left\n");
    out.add("# out, so that a replay does not record again.\n");
    for (const SettingValue& v : h.before) {
        const Key key = keyOf(v);
        // strncmp over the key's own length would also match a shorter key such as "Rec", so the
        // length test keeps the skip to the exact name.
        if (std::strncmp(key.name, "Record", static_cast<size_t>(key.length)) == 0 && key.length == 6) continue;
        out.add("ini %.*s ", key.length, key.name);
        addValue(out, v);
        out.add("\n");
    }
}

void formatRecord(const Record& r, CommandState& commands, Text& out) {
    const int32_t* v = r.value;
    char real[40];
    switch (r.kind) {
        case Kind::none: break;
        case Kind::load:
            // A script loads the module once: Load called again cannot be replayed.
            out.add(v[0] == 0 ? "load\n"
                              : CORVANE_RECORD_CANNOT_START "called Load again here" CORVANE_RECORD_CANNOT_END "\n");
            break;
        case Kind::vehicle: out.add("vehicle %d %d\n", v[0], v[1]); break;
        case Kind::initialize: out.add("initialize %d\n", v[0]); break;
        case Kind::frame:
            // For a NaN speed the comment line comes first, and the frame line still follows with
            // 0 as its speed.
            if (!formatFloat(real, bitsFloat(v[1]))) {
                out.add(CORVANE_RECORD_CANNOT_START "passed a speed that is not a number" CORVANE_RECORD_CANNOT_END
                                                    "\n");
            }
            out.add("frame %d %s\n", v[0], real);
            addExpect(out, commands, 0, "brake", v[2]);
            addExpect(out, commands, 1, "power", v[3]);
            addExpect(out, commands, 2, "reverser", v[4]);
            addExpect(out, commands, 3, "aux", v[5]);
            commands.known = true;
            break;
        case Kind::panel: out.add("panel %d %d\n", v[0], v[1]); break;
        case Kind::sound: out.add("sound %d %d\n", v[0], v[1]); break;
        case Kind::brake: out.add("brake %d\n", v[0]); break;
        case Kind::power: out.add("power %d\n", v[0]); break;
        case Kind::reverser: out.add("reverser %d\n", v[0]); break;
        case Kind::keyDown: out.add("keydown %d\n", v[0]); break;
        case Kind::keyUp: out.add("keyup %d\n", v[0]); break;
        case Kind::horn: out.add("horn %d\n", v[0]); break;
        case Kind::doorOpen: out.add("dooropen\n"); break;
        case Kind::doorClose: out.add("doorclose\n"); break;
        case Kind::signal: out.add("signal %d\n", v[0]); break;
        case Kind::beacon:
            if (!formatFloat(real, bitsFloat(v[2]))) {
                out.add(CORVANE_RECORD_CANNOT_START
                        "passed a beacon distance that is not a number" CORVANE_RECORD_CANNOT_END "\n");
            }
            out.add("beacon %d %d %s %d\n", v[0], v[1], real, v[3]);
            break;
        case Kind::version: out.add("version\n"); break;
        case Kind::dispose: out.add("dispose\n"); break;
        case Kind::carried:
            out.add(
                "# The module was loaded before in this process and keeps the handles and the vehicle the drive\n"
                "# before left it; these calls give a fresh module the same.\n");
            break;
        case Kind::lost:
            out.add("# %d" CORVANE_RECORD_LOST_AFTER_COUNT "\n", v[0]);
            // Records were dropped, possibly frames among them, so the last commands written no
            // longer tell what the next frame must expect.
            commands.known = false;
            break;
    }
}

}  // namespace corvane::record
