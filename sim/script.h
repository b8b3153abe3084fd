// A scenario script, parsed whole before anything runs: the two INI files of the Setup lines
// and the list of commands, each with its line number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/records.h"
#include "recording_gaps.h"
#include "script_error.h"
#include "script_source.h"

namespace corvane::sim {

// The stop condition of a `drive` line.
enum class Until : uint8_t { TimeAtLeast, PositionAtLeast, SpeedAtLeast, SpeedAtMost, Stop };

// What an `expect` line checks: a column of the last trace row, the train's position, or one of
// the module's decisions (view_fields.h).
enum class Column : uint8_t { Time, Speed, Brake, Power, Reverser, Aux, Panel, Sound, Position, Decision };
enum class Compare : uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// The commands of a script, one type each, with their arguments by name. Real numbers stay in
// double precision here; they become single precision where the module gets them.
namespace cmd {

struct BeaconFields {
    int32_t type = 0;
    int32_t signal = 0;
    double distance = 0.0;
    int32_t optional = 0;
    BeaconRecord record() const { return BeaconRecord{type, signal, static_cast<float>(distance), optional}; }
};

// Module calls.
struct Load {};
struct Vehicle {
    int32_t brakeNotches;
    int32_t checkNotch;
};
struct Initialize {
    int32_t mode;
};
struct Frame {
    int32_t timeMs;
    double speedKmh;
};
struct Frames {
    int32_t fromMs, toMs, stepMs;
    double fromKmh;
    double toKmh;  // the same as fromKmh unless the line gives a ramp
    bool ramp;
};
struct Brake {
    int32_t notch;
};
struct Power {
    int32_t notch;
};
struct Reverser {
    int32_t position;
};
struct KeyDown {
    int32_t key;
};
struct KeyUp {
    int32_t key;
};
struct Horn {
    int32_t kind;
};
struct DoorOpen {};
struct DoorClose {};
struct Signal {
    int32_t aspect;
};
struct Beacon {
    BeaconFields beacon;
};
struct Version {};
struct Dispose {};

// The host's arrays.
struct Panel {
    int32_t index, value;
};
struct Sound {
    int32_t index, value;
};

// Simulated driving.
struct Train {
    double accelKmhs, decelKmhs, emergencyKmhs;
    int32_t powerNotches;
};
struct Place {
    double positionM;
    BeaconFields beacon;
};
struct Drive {
    int32_t stepMs;
    Until until;
    double bound;  // ms, m or km/h as the condition says
};

// Expectations.
struct Expect {
    Column column{};
    int index = 0;  // the element of `panel` and `sound`; the field of viewFields() of a decision
    Compare compare{};
    double value = 0.0;
};

}  // namespace cmd

using CommandArgs = std::variant<cmd::Load, cmd::Vehicle, cmd::Initialize, cmd::Frame, cmd::Frames, cmd::Brake,
                                 cmd::Power, cmd::Reverser, cmd::KeyDown, cmd::KeyUp, cmd::Horn, cmd::DoorOpen,
                                 cmd::DoorClose, cmd::Signal, cmd::Beacon, cmd::Version, cmd::Dispose, cmd::Panel,
                                 cmd::Sound, cmd::Train, cmd::Place, cmd::Drive, cmd::Expect>;

// One command line.
struct Command {
    int line = 0;
    CommandArgs args;

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&args);
    }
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
    bool framed = false;  // a frame, frames or drive line drives the module
    RecordingGaps gaps;   // where a recording says it does not hold the whole drive
};

// Reads the commands of a script one at a time from its source, from the first line; the
// Setup lines go into the INI texts on the way. A long recording is run so, never held whole.
class ScriptReader {
public:
    explicit ScriptReader(ScriptSource& source);
    // The next command; false after the last line. Throws ScriptError at a bad line.
    bool next(Command& command);
    // What the lines read so far hold besides commands; Script::commands stays empty.
    const Script& read() const { return script_; }

private:
    ScriptSource& source_;
    Script script_;
    bool loaded_ = false;
    bool finished_ = false;  // the last line was read
};

// An expectation as a script writes it: "brake == 9", "panel13 != 0", "position <= 520".
std::string describeExpectation(const cmd::Expect& e);

// A drive's condition as a script writes it: "x>=500", "stop".
std::string describeCondition(const cmd::Drive& d);

}  // namespace corvane::sim
