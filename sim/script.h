// A scenario script, parsed whole before anything runs: the two INI files of the Setup lines
// and the list of commands, each with its line number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::sim {

enum class Op : uint8_t {
    Load,
    Vehicle,
    Initialize,
    Frame,
    Frames,
    Brake,
    Power,
    Reverser,
    KeyDown,
    KeyUp,
    Horn,
    DoorOpen,
    DoorClose,
    Signal,
    Beacon,
    Version,
    Dispose,
    Panel,
    Sound,
    Train,
    Place,
    Drive,
    Expect,
};

// The stop condition of a `drive` line.
enum class Until : uint8_t { TimeAtLeast, PositionAtLeast, SpeedAtLeast, SpeedAtMost, Stop };

// What an `expect` line checks: a column of the last trace row, or the train's position.
enum class Column : uint8_t { Time, Speed, Brake, Power, Reverser, Aux, Panel, Sound, Position };
enum class Compare : uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

struct Expectation {
    Column column{};
    int index = 0;  // the element of `panel` and `sound`
    Compare compare{};
    double value = 0.0;
};

// One command. Its integer and real arguments are kept in script order, each kind in its own
// array; the accessors below give them their names.
struct Command {
    Op op{};
    int line = 0;
    int argCount = 0;      // arguments given (matters for optional ones)
    int32_t i[4] = {};     // integer arguments, in order
    double r[3] = {};      // real arguments, in order
    Until until{};         // `drive` only; its bound is r[0]
    Expectation expect{};  // `expect` only
};

// A file that Setup lines create; `used` is false when no line names it.
struct IniText {
    bool used = false;
    std::vector<std::string> lines;
};

struct Script {
    IniText moduleIni;  // beside the module
    IniText atsIni;     // ./ATS.INI
    std::vector<Command> commands;
};

// A bad line: reported as SCRIPT:LINE: message.
struct ScriptError : std::runtime_error {
    int line;
    ScriptError(int lineNumber, const std::string& message) : std::runtime_error(message), line(lineNumber) {}
};

// Parses the text of a script; throws ScriptError at the first bad line.
Script parseScript(std::string_view text);

// An expectation as a script writes it: "brake == 9", "panel13 != 0", "position <= 520".
std::string describeExpectation(const Expectation& e);

// Number parsing shared with the INI reading: decimal integers with an optional sign, and real
// numbers with "." and an optional exponent. False when the text is not such a number or does
// not fit.
bool parseInt32(std::string_view text, int32_t& value);
bool parseReal(std::string_view text, double& value);

}  // namespace corvane::sim
