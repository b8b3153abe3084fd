/*
 * Turns a script into commands, one per call of ScriptReader::next, checking each line as it is
 * read. Each line loses its carriage return and its `#` comment and is split into blank-separated
 * words. Setup lines (`ini`, `ats-ini` and their `-line` forms) go into the two INI texts and must
 * come before `load`. `drive` and `expect` have their own parsers; every other command is looked
 * up in `forms`, whose kinds string tells parseCommand how to read integers and reals into a Read,
 * and whose build function names them and checks their rules. The reader keeps `loaded_` and
 * `script_.framed` across calls, so commands that call the module need an earlier `load`, and
 * `expect` needs an earlier `frame`, `frames` or `drive`.
 */
#include "script.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "script_numbers.h"
#include "view_fields.h"

namespace corvane::sim {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only picks the wording of an error once parseInt32 has refused the word: an optional sign and
// then digits only, so "-99999999999" is called out of range, while "+" alone or "12a" is called
// not an integer.
bool looksLikeInteger(std::string_view word) {
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
    if (word.empty()) return false;
    for (char c : word) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// The arguments of a line as read, in order, each kind in its own array; a form's build
// function gives them their names.
struct Read {
    // Each kind fills its own array in the order its arguments appear, so for "riiri" X lands in
    // r[0] and DISTANCE in r[1]; arguments left out stay 0.
    int32_t i[4] = {};
    double r[3] = {};
    // Counts the words after the command name; `frames` reads it to tell whether V1 was written.
    size_t given = 0;
};

// A line whose arguments read as numbers but break a rule of the command.
struct BadArguments {
    std::string message;
};

void checkIndex(const char* command, int32_t index) {
    // The same 0 to 255 range that `expect` allows for panelN and soundN.
    if (index < 0 || index > 255) {
        throw BadArguments{"'" + std::string(command) + "': index " + std::to_string(index) +
                           " is out of range (0 to 255)"};
    }
}

CommandArgs buildFrames(const Read& a) {
    // With only four arguments V1 is V0, so "frames 0 1000 100 30" runs at a constant 30; the last
    // field records whether V1 was written.
    const cmd::Frames f{a.i[0], a.i[1], a.i[2], a.r[0], a.given == 5 ? a.r[1] : a.r[0], a.given == 5};
    if (f.stepMs <= 0) throw BadArguments{"'frames': STEP must be at least 1 ms"};
    // FROM equal to TO is allowed.
    if (f.toMs < f.fromMs) {
        throw BadArguments{"'frames': TO (" + std::to_string(f.toMs) + ") is before FROM (" + std::to_string(f.fromMs) +
                           ")"};
    }
    return f;
}

CommandArgs buildTrain(const Read& a) {
    const cmd::Train t{a.r[0], a.r[1], a.r[2], a.i[0]};
    // ACCEL may be 0, but DECEL and EMERGENCY may not.
    if (t.accelKmhs < 0 || t.decelKmhs <= 0 || t.emergencyKmhs <= 0) {
        throw BadArguments{"'train': ACCEL must not be negative, DECEL and EMERGENCY must be positive"};
    }
    if (t.powerNotches <= 0) throw BadArguments{"'train': POWERNOTCHES must be at least 1"};
    return t;
}

// What a command line must look like. Argument kinds: 'i' integer, 'r' real; the arguments
// from `required` on may be left out (and read as 0). BUILD names them, in the order of USAGE.
struct Form {
    const char* name;
    const char* kinds;
    int required;
    const char* usage;
    bool callsModule;  // needs `load` before it
    CommandArgs (*build)(const Read&);
};

using A = const Read&;
// Looked up by name in ScriptReader::next. `required` counts the leading arguments that must be
// given, so `initialize` and `horn` with no argument read N as 0. `callsModule` is false for the
// host-side commands (panel, sound, train, place), which may come before `load`.
constexpr Form forms[] = {
    {"load", "", 0, "", false, [](A) -> CommandArgs { return cmd::Load{}; }},
    {"vehicle", "ii", 2, "B C", true,
     [](A a) -> CommandArgs {
         return cmd::Vehicle{a.i[0], a.i[1]};
     }},
    {"initialize", "i", 0, "[N]", true, [](A a) -> CommandArgs { return cmd::Initialize{a.i[0]}; }},
    {"frame", "ir", 2, "T V", true,
     [](A a) -> CommandArgs {
         return cmd::Frame{a.i[0], a.r[0]};
     }},
    {"frames", "iiirr", 4, "FROM TO STEP V0 [V1]", true, buildFrames},
    {"brake", "i", 1, "N", true, [](A a) -> CommandArgs { return cmd::Brake{a.i[0]}; }},
    {"power", "i", 1, "N", true, [](A a) -> CommandArgs { return cmd::Power{a.i[0]}; }},
    {"reverser", "i", 1, "N", true, [](A a) -> CommandArgs { return cmd::Reverser{a.i[0]}; }},
    {"keydown", "i", 1, "K", true, [](A a) -> CommandArgs { return cmd::KeyDown{a.i[0]}; }},
    {"keyup", "i", 1, "K", true, [](A a) -> CommandArgs { return cmd::KeyUp{a.i[0]}; }},
    {"horn", "i", 0, "[N]", true, [](A a) -> CommandArgs { return cmd::Horn{a.i[0]}; }},
    {"dooropen", "", 0, "", true, [](A) -> CommandArgs { return cmd::DoorOpen{}; }},
    {"doorclose", "", 0, "", true, [](A) -> CommandArgs { return cmd::DoorClose{}; }},
    {"signal", "i", 1, "N", true, [](A a) -> CommandArgs { return cmd::Signal{a.i[0]}; }},
    {"beacon", "iiri", 4, "TYPE SIGNAL DISTANCE OPTIONAL", true,
     [](A a) -> CommandArgs {
         // OPTIONAL is the third integer read, so it comes from i[2], while DISTANCE is the only
         // real.
         return cmd::Beacon{{a.i[0], a.i[1], a.r[0], a.i[2]}};
     }},
    {"version", "", 0, "", true, [](A) -> CommandArgs { return cmd::Version{}; }},
    {"dispose", "", 0, "", true, [](A) -> CommandArgs { return cmd::Dispose{}; }},
    {"panel", "ii", 2, "I V", false,
     [](A a) -> CommandArgs {
         checkIndex("panel", a.i[0]);
         return cmd::Panel{a.i[0], a.i[1]};
     }},
    {"sound", "ii", 2, "I V", false,
     [](A a) -> CommandArgs {
         checkIndex("sound", a.i[0]);
         return cmd::Sound{a.i[0], a.i[1]};
     }},
    {"train", "rrri", 4, "ACCEL DECEL EMERGENCY POWERNOTCHES", false, buildTrain},
    {"place", "riiri", 5, "X TYPE SIGNAL DISTANCE OPTIONAL", false,
     [](A a) -> CommandArgs {
         // Kinds "riiri" put X in r[0] and DISTANCE in r[1], and TYPE, SIGNAL and OPTIONAL in i[0]
         // to i[2].
         return cmd::Place{a.r[0], {a.i[0], a.i[1], a.r[1], a.i[2]}};
     }},
};

// A word of the script in a message, quoted; bytes that would not show (a NUL, a control
// character) are written as \xNN so that the message is whole and readable.
std::string quoted(std::string_view word) {
    std::string text = "'";
    for (char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above are kept as they are; a tab, for example, is written as \x09.
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            // "\xNN" and its NUL take 5 bytes, within the 8 of the buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "'";
}

// For `frames`, with 5 kinds of which 4 are required, a line with two arguments gives "'frames'
// takes 4 to 5 arguments (frames FROM TO STEP V0 [V1]), got 2"; for `load`, it gives "'load' takes
// no arguments, got 1".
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
    // Only spaces and tabs separate words, and runs of them give no empty words; any other
    // character stays inside a word.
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
    // COMMANDEND is the offset just past the command word; the one character after it is skipped
    // and any further blanks are kept. The line has already lost its comment, so the text ends
    // there.
    if (commandEnd >= line.size()) return {};
    return line.substr(commandEnd + 1);
}

// BOUND takes the condition's number; for t>= it must be a 32-bit integer of milliseconds, stored
// as a double. Prefixes are tried in table order and all are three characters long, which
// parseDrive relies on.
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

cmd::Drive parseDrive(int lineNumber, const std::vector<std::string_view>& words) {
    // The words are drive, STEP, until and then one to three words of the condition.
    if (words.size() < 4 || words[2] != "until") {
        throw ScriptError(lineNumber, "'drive' takes STEP until CONDITION (drive 20 until x>=500)");
    }
    cmd::Drive drive{};
    if (!parseInt32(words[1], drive.stepMs)) {
        throw ScriptError(lineNumber, "'drive': " + quoted(words[1]) + " is not an integer");
    }
    if (drive.stepMs <= 0) throw ScriptError(lineNumber, "'drive': STEP must be at least 1 ms");
    // The condition may be written with blanks around the comparison (x >= 500), but its
    // number is one word: "x >= 5 0 0" is not x>=500.
    std::string condition;
    // The words after `until` are joined without blanks, so "x", ">=", "500" becomes "x>=500".
    for (size_t k = 3; k < words.size(); ++k) condition += words[k];
    drive.until = parseCondition(lineNumber, condition, drive.bound);
    // The condition's number is everything after its three-character prefix. If it is longer than
    // the last word, it was spread over several words: for "x >= 5 0 0", the number "500" has 3
    // characters but the last word "0" has 1, so the line is refused, while "x >=500" passes
    // because ">=500" holds all 3 characters.
    const size_t numberLength = drive.until == Until::Stop ? 0 : condition.size() - 3;
    if (words.size() > 6 || numberLength > words.back().size()) {
        std::string written(words[3]);
        for (size_t k = 4; k < words.size(); ++k) written.append(" ").append(words[k]);
        throw ScriptError(lineNumber, "'drive': the condition " + quoted(written) +
                                          " has blanks inside its number (write x>=500 or x >= 500)");
    }
    return drive;
}

// A line bad for WORD, which stands where a number belongs. A ${NAME} left in a script is a
// value that --sweep puts there: the message says so, and the error names it.
ScriptError badNumber(int lineNumber, const std::string& message, std::string_view word) {
    // "${}" is shorter than 4 characters and gets the plain message; "${SPEED}" gives the name
    // SPEED, which is both added to the message and carried by the error.
    if (!word.starts_with("${") || !word.ends_with("}") || word.size() < 4) return ScriptError(lineNumber, message);
    std::string name(word.substr(2, word.size() - 3));
    return ScriptError(
        lineNumber,
        message + " (run the script with --sweep " + name + "=FROM:TO:STEP to give " + name + " its values)", name);
}

// The comparisons of `expect`, as written.
constexpr const char* compareTexts[] = {"==", "!=", "<", "<=", ">", ">="};

// The columns `expect` knows by name; panelN and soundN are read apart.
struct ColumnName {
    const char* name;
    Column column;
};
// Used both to read a column name and to write it back in describeExpectation.
constexpr ColumnName columnNames[] = {
    {"t", Column::Time},
    {"speed", Column::Speed},
    {"brake", Column::Brake},
    {"power", Column::Power},
    {"reverser", Column::Reverser},
    {"aux", Column::Aux},
    {"position", Column::Position},
};

cmd::Expect parseExpect(int lineNumber, const std::vector<std::string_view>& words) {
    // The command word plus exactly COLUMN, OP and VALUE.
    if (words.size() != 4) {
        throw ScriptError(
            lineNumber, "'expect' takes 3 arguments (expect COLUMN OP VALUE), got " + std::to_string(words.size() - 1));
    }
    cmd::Expect e;

    const std::string_view column = words[1];
    bool known = false;
    for (const ColumnName& c : columnNames) {
        if (column == c.name) {
            e.column = c.column;
            known = true;
        }
    }
    // "panel7" becomes Panel with index 7. "panel" alone, or a suffix that does not start with a
    // digit (such as "panel+5" or "panelx"), is skipped here, so it can still match a view field
    // or end as an unknown column.
    for (auto [prefix, kind] : {std::pair{std::string_view("panel"), Column::Panel}, {"sound", Column::Sound}}) {
        if (known || !column.starts_with(prefix) || column.size() == prefix.size()) continue;
        std::string_view digits = column.substr(prefix.size());
        int32_t index = 0;
        if (!isDigit(digits[0]) || !parseInt32(digits, index)) continue;
        // Leading zeros do not get past this check: "panel0300" reads as 300 and is refused.
        if (index > 255) {
            throw ScriptError(lineNumber, "'expect': " + quoted(column) + " is out of range (" + std::string(prefix) +
                                              "0 to " + std::string(prefix) + "255)");
        }
        e.column = kind;
        e.index = index;
        known = true;
    }
    if (const ViewField* field = known ? nullptr : findViewField(column)) {
        e.column = Column::Decision;
        // The index is the field's place in viewFields(), which describeExpectation uses to find
        // its name again.
        e.index = static_cast<int>(field - viewFields().data());
        known = true;
    }
    // A dotted name is taken as a decision, so it gets the message about decisions rather than
    // columns.
    if (!known && column.find('.') != std::string_view::npos) {
        throw ScriptError(
            lineNumber,
            "'expect': unknown decision " + quoted(column) +
                " (such as ps.pattern, p.zone or sn.state: corvane-sim's documentation lists every name, in "
                "its table of the module's decisions)");
    }
    if (!known) {
        throw ScriptError(lineNumber, "'expect': unknown column " + quoted(column) +
                                          " (use t, speed, brake, power, reverser, aux, panel0 to panel255, "
                                          "sound0 to sound255, position or a decision such as ps.pattern)");
    }

    bool compared = false;
    for (size_t k = 0; k < std::size(compareTexts); ++k) {
        if (words[2] == compareTexts[k]) {
            // The cast relies on Compare listing its values in the order of compareTexts.
            e.compare = static_cast<Compare>(k);
            compared = true;
        }
    }
    if (!compared) {
        throw ScriptError(lineNumber,
                          "'expect': unknown comparison " + quoted(words[2]) + " (use ==, !=, <, <=, > or >=)");
    }
    if (!parseReal(words[3], e.value)) {
        // Goes through badNumber, so a `${NAME}` left for --sweep is named in the error.
        throw badNumber(lineNumber, "'expect': " + quoted(words[3]) + " is not a number", words[3]);
    }
    return e;
}

CommandArgs parseCommand(int lineNumber, const Form& form, const std::vector<std::string_view>& words) {
    std::string_view kinds(form.kinds);
    Read read;
    // Line "beacon 1 2 30.5 0" gives given 4, and the loop below leaves i = {1, 2, 0} and r =
    // {30.5}.
    read.given = words.size() - 1;
    // The count is checked before any word is read, so a missing argument is never read out of
    // bounds of words or kinds.
    if (read.given < static_cast<size_t>(form.required) || read.given > kinds.size()) {
        throw ScriptError(lineNumber, argumentCountMessage(form, read.given));
    }
    int ints = 0;
    int reals = 0;
    for (size_t k = 0; k < read.given; ++k) {
        std::string_view word = words[k + 1];
        if (kinds[k] == 'i') {
            if (!parseInt32(word, read.i[ints++])) {
                const char* why = looksLikeInteger(word) ? " is out of the 32-bit integer range" : " is not an integer";
                throw badNumber(lineNumber, quoted(form.name) + ": " + quoted(word) + why, word);
            }
        } else if (!parseReal(word, read.r[reals++])) {
            throw badNumber(lineNumber, quoted(form.name) + ": " + quoted(word) + " is not a number", word);
        }
    }
    // A rule broken inside a build function comes out as a ScriptError carrying this line's
    // number.
    try {
        return form.build(read);
    } catch (const BadArguments& bad) {
        throw ScriptError(lineNumber, bad.message);
    }
}

}  // namespace

// Expect{Speed, Less, 80} gives "speed < 80", and a panel column with index 3 gives for example
// "panel3 >= 1"; %.9g keeps 0.1 as "0.1".
std::string describeExpectation(const cmd::Expect& e) {
    std::string column;
    for (const ColumnName& c : columnNames) {
        if (c.column == e.column) column = c.name;
    }
    if (e.column == Column::Panel) column = "panel" + std::to_string(e.index);
    if (e.column == Column::Sound) column = "sound" + std::to_string(e.index);
    if (e.column == Column::Decision) column = viewFields()[static_cast<size_t>(e.index)].name;
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", e.value);
    return column + " " + compareTexts[static_cast<size_t>(e.compare)] + " " + value;
}

std::string describeCondition(const cmd::Drive& d) {
    char text[64];
    switch (d.until) {
        // The bound of t>= holds whole milliseconds, so %.0f writes 1500 as "t>=1500"; %g keeps
        // six significant digits, so 1234567 would appear as 1.23457e+06.
        case Until::TimeAtLeast: std::snprintf(text, sizeof text, "t>=%.0f", d.bound); break;
        case Until::PositionAtLeast: std::snprintf(text, sizeof text, "x>=%g", d.bound); break;
        case Until::SpeedAtLeast: std::snprintf(text, sizeof text, "v>=%g", d.bound); break;
        case Until::SpeedAtMost: std::snprintf(text, sizeof text, "v<=%g", d.bound); break;
        case Until::Stop: std::snprintf(text, sizeof text, "stop"); break;
    }
    return text;
}

// Rewinding lets a source already read through during checking be read again from its first line.
ScriptReader::ScriptReader(ScriptSource& source) : source_(source) { source_.rewind(); }

// Skips blank, comment-only and Setup lines, and returns true with the next command; at the end it
// returns false.
bool ScriptReader::next(Command& command) {
    std::string_view line;
    while (source_.next(line)) {
        const int lineNumber = source_.lineNumber();
        // Lets a file with CRLF line ends read like one with LF only.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a `#` in the first column is passed to script_.gaps, with its line number, before
        // the comment is cut off; a comment after a command or after blanks is not.
        if (line.starts_with('#')) script_.gaps.note(lineNumber, line);
        size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);

        std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) continue;
        std::string_view name = words[0];

        if (name == "ini" || name == "ats-ini" || name == "ini-line" || name == "ats-ini-line") {
            if (loaded_) throw ScriptError(lineNumber, quoted(name) + " is a Setup line and must come before 'load'");
            IniText& file = name.starts_with("ats") ? script_.atsIni : script_.moduleIni;
            if (name.ends_with("-line")) {
                // The words are views into LINE, so the end of the command word is found from the
                // pointers.
                size_t commandEnd = static_cast<size_t>(name.data() + name.size() - line.data());
                appendVerbatim(file, verbatimRest(line, commandEnd));
            } else {
                // KEY and VALUE are one word each, so a value containing blanks needs the `-line`
                // form.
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

        // Every branch below either sets args or throws, so Load here is replaced unless the line
        // really is `load`.
        command = Command{lineNumber, cmd::Load{}};
        bool callsModule = true;
        if (name == "drive") {
            command.args = parseDrive(lineNumber, words);
        } else if (name == "expect") {
            command.args = parseExpect(lineNumber, words);
            callsModule = false;
            // `framed` is set only once a frame, frames or drive line has passed every check of
            // this call.
            if (!script_.framed) {
                throw ScriptError(lineNumber, "'expect' checks the last frame, and no frame comes before it");
            }
        } else {
            const Form* form = nullptr;
            for (const Form& f : forms) {
                if (name == f.name) form = &f;
            }
            if (form == nullptr) throw ScriptError(lineNumber, "unknown command " + quoted(name));
            command.args = parseCommand(lineNumber, *form, words);
            callsModule = form->callsModule;
        }
        // A `load` is accepted once. Before it, only lines whose form does not call the module
        // (panel, sound, train, place and expect) are accepted.
        if (command.as<cmd::Load>() != nullptr) {
            if (loaded_) throw ScriptError(lineNumber, "'load' may come only once");
            loaded_ = true;
        } else if (!loaded_ && callsModule) {
            throw ScriptError(lineNumber,
                              quoted(name) + " calls the module, which is not loaded yet (add 'load' before it)");
        }
        if (command.as<cmd::Frame>() || command.as<cmd::Frames>() || command.as<cmd::Drive>()) script_.framed = true;
        return true;
    }
    // finished_ makes gaps.finish run once, even when next is called again after the end.
    if (!finished_) script_.gaps.finish(source_.lineNumber());
    finished_ = true;
    return false;
}

}  // namespace corvane::sim
