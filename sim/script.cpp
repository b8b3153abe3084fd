#include "script.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace corvane::sim {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool looksLikeInteger(std::string_view word) {
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
    if (word.empty()) return false;
    for (char c : word) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// What a command line must look like. Argument kinds: 'i' integer, 'r' real; the arguments
// from `required` on may be left out.
struct Form {
    const char* name;
    Op op;
    const char* kinds;
    int required;
    const char* usage;
};

constexpr Form forms[] = {
    {"load", Op::Load, "", 0, ""},
    {"vehicle", Op::Vehicle, "ii", 2, "B C"},
    {"initialize", Op::Initialize, "i", 0, "[N]"},
    {"frame", Op::Frame, "ir", 2, "T V"},
    {"frames", Op::Frames, "iiirr", 4, "FROM TO STEP V0 [V1]"},
    {"brake", Op::Brake, "i", 1, "N"},
    {"power", Op::Power, "i", 1, "N"},
    {"reverser", Op::Reverser, "i", 1, "N"},
    {"keydown", Op::KeyDown, "i", 1, "K"},
    {"keyup", Op::KeyUp, "i", 1, "K"},
    {"horn", Op::Horn, "i", 0, "[N]"},
    {"dooropen", Op::DoorOpen, "", 0, ""},
    {"doorclose", Op::DoorClose, "", 0, ""},
    {"signal", Op::Signal, "i", 1, "N"},
    {"beacon", Op::Beacon, "iiri", 4, "TYPE SIGNAL DISTANCE OPTIONAL"},
    {"version", Op::Version, "", 0, ""},
    {"dispose", Op::Dispose, "", 0, ""},
    {"panel", Op::Panel, "ii", 2, "I V"},
    {"sound", Op::Sound, "ii", 2, "I V"},
    {"train", Op::Train, "rrri", 4, "ACCEL DECEL EMERGENCY POWERNOTCHES"},
    {"place", Op::Place, "riiri", 5, "X TYPE SIGNAL DISTANCE OPTIONAL"},
};

// A word of the script in a message, quoted; bytes that would not show (a NUL, a control
// character) are written as \xNN so that the message is whole and readable.
std::string quoted(std::string_view word) {
    std::string text = "'";
    for (char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "'";
}

std::string argumentCountMessage(const Form& form, size_t given) {
    std::string expected;
    int total = static_cast<int>(std::string_view(form.kinds).size());
    if (total == 0) {
        expected = "no arguments";
    } else if (form.required == total) {
        expected = std::to_string(total) + (total == 1 ? " argument" : " arguments");
    } else {
        expected = std::to_string(form.required) + " to " + std::to_string(total) + " arguments";
    }
    std::string message = quoted(form.name) + " takes " + expected;
    if (total > 0) message += std::string(" (") + form.name + " " + form.usage + ")";
    return message + ", got " + std::to_string(given);
}

// The words of a line, the comment cut off.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && isBlank(line[pos])) ++pos;
        size_t start = pos;
        while (pos < line.size() && !isBlank(line[pos])) ++pos;
        if (pos > start) words.push_back(line.substr(start, pos - start));
    }
    return words;
}

void appendKeyLine(IniText& file, std::string_view key, std::string_view value) {
    // A [DATA] header comes first unless the file was begun with a verbatim line.
    if (!file.used) file.lines.emplace_back("[DATA]");
    file.used = true;
    file.lines.push_back(std::string(key) + "=" + std::string(value));
}

void appendVerbatim(IniText& file, std::string_view text) {
    file.used = true;
    file.lines.emplace_back(text);
}

// The text of an `ini-line`: everything after the command word and the one blank that follows
// it, up to the comment.
std::string_view verbatimRest(std::string_view line, size_t commandEnd) {
    if (commandEnd >= line.size()) return {};
    return line.substr(commandEnd + 1);
}

Until parseCondition(int lineNumber, std::string_view text, double& bound) {
    if (text == "stop") return Until::Stop;
    struct Prefix {
        const char* text;
        Until until;
    };
    static constexpr Prefix prefixes[] = {{"t>=", Until::TimeAtLeast},
                                          {"x>=", Until::PositionAtLeast},
                                          {"v>=", Until::SpeedAtLeast},
                                          {"v<=", Until::SpeedAtMost}};
    for (const Prefix& p : prefixes) {
        std::string_view prefix(p.text);
        if (text.substr(0, prefix.size()) != prefix) continue;
        std::string_view number = text.substr(prefix.size());
        if (p.until == Until::TimeAtLeast) {
            int32_t ms = 0;
            if (!parseInt32(number, ms)) {
                throw ScriptError(lineNumber, "'drive': " + quoted(number) + " is not an integer time in ms");
            }
            bound = ms;
        } else if (!parseReal(number, bound)) {
            throw ScriptError(lineNumber, "'drive': " + quoted(number) + " is not a number");
        }
        return p.until;
    }
    throw ScriptError(lineNumber,
                      "'drive': unknown condition " + quoted(text) + " (use t>=MS, x>=M, v>=KMH, v<=KMH or stop)");
}

Command parseDrive(int lineNumber, const std::vector<std::string_view>& words) {
    Command command;
    command.op = Op::Drive;
    command.line = lineNumber;
    if (words.size() < 4 || words[2] != "until") {
        throw ScriptError(lineNumber, "'drive' takes STEP until CONDITION (drive 20 until x>=500)");
    }
    if (!parseInt32(words[1], command.i[0])) {
        throw ScriptError(lineNumber, "'drive': " + quoted(words[1]) + " is not an integer");
    }
    if (command.i[0] <= 0) throw ScriptError(lineNumber, "'drive': STEP must be at least 1 ms");
    // The condition may be written with blanks around the comparison (x >= 500), but its
    // number is one word: "x >= 5 0 0" is not x>=500.
    std::string condition;
    for (size_t k = 3; k < words.size(); ++k) condition += words[k];
    command.until = parseCondition(lineNumber, condition, command.r[0]);
    const size_t numberLength = command.until == Until::Stop ? 0 : condition.size() - 3;
    if (words.size() > 6 || numberLength > words.back().size()) {
        std::string written(words[3]);
        for (size_t k = 4; k < words.size(); ++k) written.append(" ").append(words[k]);
        throw ScriptError(lineNumber, "'drive': the condition " + quoted(written) +
                                          " has blanks inside its number (write x>=500 or x >= 500)");
    }
    command.argCount = 2;
    return command;
}

// The comparisons of `expect`, as written.
constexpr const char* compareTexts[] = {"==", "!=", "<", "<=", ">", ">="};

// The columns `expect` knows by name; panelN and soundN are read apart.
struct ColumnName {
    const char* name;
    Column column;
};
constexpr ColumnName columnNames[] = {
    {"t", Column::Time},
    {"speed", Column::Speed},
    {"brake", Column::Brake},
    {"power", Column::Power},
    {"reverser", Column::Reverser},
    {"aux", Column::Aux},
    {"position", Column::Position},
};

Command parseExpect(int lineNumber, const std::vector<std::string_view>& words) {
    if (words.size() != 4) {
        throw ScriptError(
            lineNumber, "'expect' takes 3 arguments (expect COLUMN OP VALUE), got " + std::to_string(words.size() - 1));
    }
    Command command;
    command.op = Op::Expect;
    command.line = lineNumber;
    command.argCount = 3;
    Expectation& e = command.expect;

    const std::string_view column = words[1];
    bool known = false;
    for (const ColumnName& c : columnNames) {
        if (column == c.name) {
            e.column = c.column;
            known = true;
        }
    }
    for (auto [prefix, kind] : {std::pair{std::string_view("panel"), Column::Panel}, {"sound", Column::Sound}}) {
        if (known || !column.starts_with(prefix) || column.size() == prefix.size()) continue;
        std::string_view digits = column.substr(prefix.size());
        int32_t index = 0;
        if (!isDigit(digits[0]) || !parseInt32(digits, index)) continue;
        if (index > 255) {
            throw ScriptError(lineNumber, "'expect': " + quoted(column) + " is out of range (" + std::string(prefix) +
                                              "0 to " + std::string(prefix) + "255)");
        }
        e.column = kind;
        e.index = index;
        known = true;
    }
    if (!known) {
        throw ScriptError(lineNumber, "'expect': unknown column " + quoted(column) +
                                          " (use t, speed, brake, power, reverser, aux, panel0 to panel255, "
                                          "sound0 to sound255 or position)");
    }

    bool compared = false;
    for (size_t k = 0; k < std::size(compareTexts); ++k) {
        if (words[2] == compareTexts[k]) {
            e.compare = static_cast<Compare>(k);
            compared = true;
        }
    }
    if (!compared) {
        throw ScriptError(lineNumber,
                          "'expect': unknown comparison " + quoted(words[2]) + " (use ==, !=, <, <=, > or >=)");
    }
    if (!parseReal(words[3], e.value)) {
        throw ScriptError(lineNumber, "'expect': " + quoted(words[3]) + " is not a number");
    }
    return command;
}

// A ${NAME} left in a script is a value that --sweep puts there.
std::string sweepHint(std::string_view word) {
    if (!word.starts_with("${") || !word.ends_with("}") || word.size() < 4) return {};
    std::string name(word.substr(2, word.size() - 3));
    return " (run the script with --sweep " + name + "=FROM:TO:STEP to give " + name + " its values)";
}

Command parseCommand(int lineNumber, const Form& form, const std::vector<std::string_view>& words) {
    std::string_view kinds(form.kinds);
    size_t given = words.size() - 1;
    if (given < static_cast<size_t>(form.required) || given > kinds.size()) {
        throw ScriptError(lineNumber, argumentCountMessage(form, given));
    }
    Command command;
    command.op = form.op;
    command.line = lineNumber;
    command.argCount = static_cast<int>(given);
    int ints = 0;
    int reals = 0;
    for (size_t k = 0; k < given; ++k) {
        std::string_view word = words[k + 1];
        if (kinds[k] == 'i') {
            if (!parseInt32(word, command.i[ints++])) {
                const char* why = looksLikeInteger(word) ? " is out of the 32-bit integer range" : " is not an integer";
                throw ScriptError(lineNumber, quoted(form.name) + ": " + quoted(word) + why + sweepHint(word));
            }
        } else if (!parseReal(word, command.r[reals++])) {
            throw ScriptError(lineNumber,
                              quoted(form.name) + ": " + quoted(word) + " is not a number" + sweepHint(word));
        }
    }
    return command;
}

// Rules that look at one command on its own: array indices, positive steps.
void checkCommand(const Command& c) {
    auto fail = [&](const std::string& message) { throw ScriptError(c.line, message); };
    switch (c.op) {
        case Op::Panel:
        case Op::Sound:
            if (c.i[0] < 0 || c.i[0] > 255) {
                fail(std::string(c.op == Op::Panel ? "'panel'" : "'sound'") + ": index " + std::to_string(c.i[0]) +
                     " is out of range (0 to 255)");
            }
            break;
        case Op::Frames:
            if (c.i[2] <= 0) fail("'frames': STEP must be at least 1 ms");
            if (c.i[1] < c.i[0])
                fail("'frames': TO (" + std::to_string(c.i[1]) + ") is before FROM (" + std::to_string(c.i[0]) + ")");
            break;
        case Op::Train:
            if (c.r[0] < 0 || c.r[1] <= 0 || c.r[2] <= 0) {
                fail("'train': ACCEL must not be negative, DECEL and EMERGENCY must be positive");
            }
            if (c.i[0] <= 0) fail("'train': POWERNOTCHES must be at least 1");
            break;
        default: break;
    }
}

bool needsModule(Op op) {
    switch (op) {
        case Op::Panel:
        case Op::Sound:
        case Op::Train:
        case Op::Place:
        case Op::Expect:
        case Op::Load: return false;
        default: return true;
    }
}

}  // namespace

bool parseInt32(std::string_view text, int32_t& value) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    if (pos == text.size()) return false;
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        if (!isDigit(text[pos])) return false;
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > int64_t{1} << 31) return false;
    }
    int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

bool parseReal(std::string_view text, double& value) {
    // [sign] digits [. digits] [e [sign] digits], with at least one digit before the exponent.
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    size_t digits = 0;
    while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
    }
    if (digits == 0) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        size_t exponentDigits = 0;
        while (pos < text.size() && isDigit(text[pos])) ++pos, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (pos != text.size()) return false;
    std::string copy(text);
    double parsed = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::string describeExpectation(const Expectation& e) {
    std::string column;
    for (const ColumnName& c : columnNames) {
        if (c.column == e.column) column = c.name;
    }
    if (e.column == Column::Panel) column = "panel" + std::to_string(e.index);
    if (e.column == Column::Sound) column = "sound" + std::to_string(e.index);
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", e.value);
    return column + " " + compareTexts[static_cast<size_t>(e.compare)] + " " + value;
}

Script parseScript(std::string_view text) {
    Script script;
    bool loaded = false;
    bool framed = false;  // a trace row exists for `expect` to check
    int lineNumber = 0;
    size_t pos = 0;
    // Editors on Windows may save a UTF-8 file with a byte-order mark: it is not part of line 1.
    if (text.starts_with("\xEF\xBB\xBF")) pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);

        std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) continue;
        std::string_view name = words[0];

        if (name == "ini" || name == "ats-ini" || name == "ini-line" || name == "ats-ini-line") {
            if (loaded) throw ScriptError(lineNumber, quoted(name) + " is a Setup line and must come before 'load'");
            IniText& file = name.starts_with("ats") ? script.atsIni : script.moduleIni;
            if (name.ends_with("-line")) {
                size_t commandEnd = static_cast<size_t>(name.data() + name.size() - line.data());
                appendVerbatim(file, verbatimRest(line, commandEnd));
            } else {
                if (words.size() != 3) {
                    throw ScriptError(lineNumber, quoted(name) + " takes 2 arguments (" + std::string(name) +
                                                      " KEY VALUE), got " + std::to_string(words.size() - 1));
                }
                if (words[1].find('=') != std::string_view::npos) {
                    throw ScriptError(lineNumber, quoted(name) + ": KEY may not contain '=' (write such lines with " +
                                                      quoted(std::string(name) + "-line") + ")");
                }
                appendKeyLine(file, words[1], words[2]);
            }
            continue;
        }

        Command command;
        if (name == "drive") {
            command = parseDrive(lineNumber, words);
        } else if (name == "expect") {
            command = parseExpect(lineNumber, words);
            if (!framed) {
                throw ScriptError(lineNumber, "'expect' checks the last frame, and no frame comes before it");
            }
        } else {
            const Form* form = nullptr;
            for (const Form& f : forms) {
                if (name == f.name) form = &f;
            }
            if (form == nullptr) throw ScriptError(lineNumber, "unknown command " + quoted(name));
            command = parseCommand(lineNumber, *form, words);
            checkCommand(command);
        }
        if (command.op == Op::Load) {
            if (loaded) throw ScriptError(lineNumber, "'load' may come only once");
            loaded = true;
        } else if (!loaded && needsModule(command.op)) {
            throw ScriptError(lineNumber,
                              quoted(name) + " calls the module, which is not loaded yet (add 'load' before it)");
        }
        if (command.op == Op::Frame || command.op == Op::Frames || command.op == Op::Drive) framed = true;
        script.commands.push_back(command);
    }
    return script;
}

}  // namespace corvane::sim
