// The readable event log of --events: one line per thing that happened, with the time, the
// train's position and speed, and what it means in the cab.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/records.h"
#include "event_sink.h"
#include "output.h"

namespace corvane::sim {

class EventLog {
public:
    // MODULEFILE: the module's file name, for the first line.
    EventLog(Output& out, std::string moduleFile) : out_(out), moduleFile_(std::move(moduleFile)) {}

    // The first line names the module file, the version and build it names and the version
    // number it reports (none if the script never loads it), the second heads the columns;
    // lines that came before are held until then.
    // IDENTITY: the version and build the module file names ("Corvane 2.21 build 27be962"), or
    // empty.
    void begin(std::optional<int32_t> version, const std::string& identity = {});
    void line(const EventPlace& at, const std::string& text);
    // Hands every line to SINK as well (the drive report's record of the run).
    void copyTo(EventSink* sink) { copy_ = sink; }

    // Everything a frame changed: the returned brake and power commands, the panel elements
    // (except the two bars, which move nearly every frame and are drawn in the chart) and the
    // sound commands other than "unchanged". A lamp seen alternating (on, off and on again, each
    // change within 500 ms of the one before) is reported once as blinking and again when it
    // settles; a sound that keeps starting (twice within 1000 ms) once as repeating and again
    // when it stops.
    void frameChanges(const EventPlace& at, const HandleCommand& before, const HandleCommand& after,
                      const int32_t* panelBefore, const int32_t* panelAfter, const int32_t* soundBefore,
                      const int32_t* soundAfter, int32_t driverBrake, int32_t driverPower, int32_t brakeNotches);

    // At the end of the run: what is still blinking or repeating.
    void finish(const EventPlace& at, const int32_t* panel);

private:
    // The last change of an element, and whether it is switching or restarting rapidly.
    struct Repeat {
        int64_t lastMs = INT64_MIN;
        int quickChanges = 0;  // changes in a row, each soon after the one before
        bool active = false;
    };
    // Whether a change at TIMEMS comes within WINDOWMS of the previous one; records it.
    static bool soonAfter(Repeat& r, int64_t timeMs, int64_t windowMs);

    Output& out_;
    EventSink* copy_ = nullptr;
    std::string moduleFile_;
    bool begun_ = false;
    std::string held_;  // lines before begin()
    Repeat panelRepeat_[hostArraySize];
    Repeat soundRepeat_[hostArraySize];
    int activeRepeats_ = 0;              // elements blinking or repeating now
    bool loopTold_[hostArraySize] = {};  // the sound's 0 (play looping) has its line
    bool framed_ = false;                // a frame came: the arrays are the module's, not the host's
};

// Readable texts, also used by the chart.
std::string describeBeacon(const BeaconRecord& beacon);
std::string panelName(int index);
std::string soundName(int index);
std::string describePanel(int index, int32_t value);
std::string describeSound(int index, int32_t value);
std::string describeBrakeCommand(int32_t notch, int32_t brakeNotches);
// A plug-in key by number and by what it does in the module: "key 3 (reset)".
std::string describeKey(int32_t key);

}  // namespace corvane::sim
