// Runs a script against the module, command by command as its lines are read: the host's side of every call, the host arrays, the
// simulated train, and what is written about it (trace or event log, chart).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "event_log.h"
#include "explain.h"
#include "module_api.h"
#include "output.h"
#include "plot.h"
#include "report/drive_data.h"
#include "script.h"
#include "trace.h"
#include "train.h"

namespace corvane::sim {

// A failure while the script runs (a drive that never ends, a clock that would overflow);
// reported as SCRIPT:LINE: message.
struct RunError : std::runtime_error {
    int line;
    bool badLine;  // a warning that --strict turns into a bad line (exit status 2)
    RunError(int lineNumber, const std::string& message, bool strictWarning = false)
        : std::runtime_error(message), line(lineNumber), badLine(strictWarning) {}
};

// Standard output was closed or could not be written (a pipe reader that has gone); the run
// stops.
struct OutputClosed {};

// What a run writes on standard output.
enum class Report : uint8_t { Trace, Events, Nothing };

struct RunSettings {
    // How the program loads a module.
    const ModuleLoader* loader = nullptr;
    KeptModule* kept = nullptr;  // the module kept loaded between runs, or null: a run loads its own
    std::string modulePath;      // the copy in the run folder
    std::string moduleSource;    // the module as the user named it, for messages
    std::string iniPath;         // the INI file beside it
    std::string moduleFile;      // its file name, for the event log
    Report report = Report::Trace;
    bool plot = false;   // collect the chart
    bool drive = false;  // keep the whole run for the drive report
    // The limit bar's scale: BARFULLGAUGE km/h at BARFULLNUMBER; the systems the settings
    // switch on.
    double barFullGauge = 140.0;
    int32_t barFullNumber = 60;
    SystemsOn systems;
};

// What a run came to, for the table of a sweep.
struct RunSummary {
    bool emergency = false;  // the protection imposed the emergency notch
    bool service = false;    // or a service notch above the driver's
    bool standAfterBraking = false;
    double standAfterBrakingM = 0.0;  // where the train first stood after imposed braking
    double maxOverLimitKmh = 0.0;     // the highest speed above the speed the limit bar showed
    double endPositionM = 0.0;
    double endSpeedKmh = 0.0;
};

class Runner {
public:
    // SOURCE holds a script whose lines have been checked (it is read again from the start).
    Runner(ScriptSource& source, const RunSettings& settings, Output& out, Diagnostics& diagnostics);

    // Runs every command in order. Throws ModuleError, RunError, or ScriptError should the
    // file have changed since it was checked.
    void run();

    Plot takePlot() { return std::move(plot_); }
    // The run as the drive report shows it (empty unless RunSettings::drive).
    DriveData takeDrive();
    const RunSummary& summary() const { return summary_; }
    // Unloads the module (also done when the runner goes).
    void unload() { module_.unload(); }

private:
    void execute(const Command& c);
    // One command each; line_ is the command's line.
    void apply(const cmd::Load&);
    void apply(const cmd::Vehicle& v);
    void apply(const cmd::Initialize& i);
    void apply(const cmd::Frame& f);
    void apply(const cmd::Frames& f);
    void apply(const cmd::Brake& b);
    void apply(const cmd::Power& p);
    void apply(const cmd::Reverser& r);
    void apply(const cmd::KeyDown& k);
    void apply(const cmd::KeyUp& k);
    void apply(const cmd::Horn& h);
    void apply(const cmd::DoorOpen&);
    void apply(const cmd::DoorClose&);
    void apply(const cmd::Signal& s);
    void apply(const cmd::Beacon& b);
    void apply(const cmd::Version&);
    void apply(const cmd::Dispose&);
    void apply(const cmd::Panel& p);
    void apply(const cmd::Sound& s);
    void apply(const cmd::Train& t);
    void apply(const cmd::Place& place);
    void apply(const cmd::Drive& d);
    void apply(const cmd::Expect& e);

    void frame(int32_t timeMs, float speedKmh);
    void drive(const cmd::Drive& d);
    void summarize(float speedKmh, Braking braking, bool stands);
    void setHostElement(int32_t* array, int32_t index, int32_t value);
    void warn(int line, const std::string& message);
    void warnIfTimeGoesBack(int32_t timeMs);
    void passBeacons(double from, double to);
    // LINE: the script line that placed or sent it, for a warning.
    void sendBeacon(const BeaconRecord& beacon, const char* how, double x, int line);
    // The module's entry points, for the next call: the module's flight recorder has caught up.
    const ModuleApi& call() const {
        module_.waitForRecorder();
        return module_.api();
    }
    void note(const std::string& text);  // an event line at the current time and place
    // After a call to the module: what its decisions came to, and why, in the event log.
    void explain(const CallContext& call);
    void explainDriver(std::string action) { explain(CallContext::driver(std::move(action))); }
    // After a call to a module run in lock-step with a copy (loaders/lockstep.cpp): at the
    // first difference between them, says where and why, and explains nothing from there on.
    void checkLockStep();
    std::string noView() const;
    EventPlace here() const { return {lastTimeMs_, positionM_, speedKmh_}; }

    ScriptSource& source_;
    int line_ = 0;  // of the command being run
    RunSettings settings_;
    Output& out_;
    Diagnostics& diagnostics_;
    LoadedModule module_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<EventLog> events_;
    std::unique_ptr<Explainer> explainer_;  // with --events, when the module offers its view
    // The drive report's record, and the event log it reads when no log is written.
    std::unique_ptr<DriveData> drive_;
    Output unwritten_{nullptr, 4096};
    Plot plot_;
    RunSummary summary_;

    // The host's arrays, kept from frame to frame as the module leaves them.
    int32_t panel_[hostArraySize] = {};
    int32_t sound_[hostArraySize] = {};
    int32_t panelBefore_[hostArraySize] = {};
    int32_t soundBefore_[hostArraySize] = {};
    // The arrays as the last trace row showed them, kept only once the host changes an element
    // after that frame: `expect` checks the row, not the host's later writes.
    int32_t rowPanel_[hostArraySize] = {};
    int32_t rowSound_[hostArraySize] = {};
    bool rowArraysKept_ = false;
    float rowSpeed_ = 0.0f;  // the speed the last frame passed
    // Whether a drive came since the last `frame` or `frames` line: the script alone does
    // not tell whether the next frame time goes backwards.
    bool droveSinceFrameLine_ = false;
    bool decisionsUnchecked_ = false;  // an `expect` about a decision met a module without the view
    bool viewLostNoted_ = false;       // the log said why causes are left out

    HandleCommand command_{};  // returned by the last frame
    int32_t lastTimeMs_ = 0;   // time of the last frame
    double speedKmh_ = 0.0;    // the train's speed
    double positionM_ = 0.0;   // the train's position
    int32_t brakeNotches_ = 0;
    int32_t driverBrake_ = 0;
    int32_t driverPower_ = 0;
    TrainModel train_;

    struct Placed {
        double x;
        BeaconRecord beacon;
        int line;  // of the `place` line
    };
    std::vector<Placed> placed_;  // sorted by position
};

}  // namespace corvane::sim
