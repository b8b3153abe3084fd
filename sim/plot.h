// The chart of --plot: an SVG over the train's position with its speed, the speed that the
// limit bar shows, the beacons passed (named by what they are), where the train stood and the
// stretches where braking was imposed; under it, the cab strip: when each lamp was lit or
// blinking and where sounds started. A sweep draws the runs of all its values on one chart.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "beacon_kinds.h"
#include "core/records.h"
#include "plugin/module_view.h"

namespace corvane::sim {

enum class Braking : uint8_t { None, Service, Emergency };

class Plot {
public:
    // One frame: where the train was after it, its speed, panel 19, imposed braking and the
    // permitted speed the module supervised (NaN when the module offers no view).
    void sample(double positionM, float speedKmh, int32_t limitBar, Braking braking, double permittedKmh = NAN);
    // The module's decisions after that frame: each armed target's pattern, where targets and
    // limits lie, and where an intervention began with its cause.
    void decisions(double positionM, float speedKmh, const ModuleView& view);
    // The permitted speed of VIEW: the lowest governing pattern of Ps and P, those that supervise.
    static double permittedSpeed(const ModuleView& view);
    void beacon(double positionM, const BeaconRecord& beacon);
    // Where the train came to a stand.
    void stand(double positionM) { stands_.push_back(positionM); }
    // A driver's key press, marked on the speed curve.
    void key(double positionM, double speedKmh, int32_t key);

    // The cab's lamps and sound commands after a frame at time TIMEMS, the train at POSITIONM.
    void cab(double positionM, int32_t timeMs, const int32_t* panel, const int32_t* sound);

    // The systems the run switched on: they name the beacons, and a run with neither Ps nor P
    // shows no limit.
    void setSystems(const SystemsOn& on) { systems_ = on; }
    const SystemsOn& systems() const { return systems_; }

    // The limit bar becomes a speed again with BARFULLGAUGE km/h at BARFULLNUMBER.
    void setBarScale(double barFullGauge, int32_t barFullNumber) {
        barFullGauge_ = barFullGauge;
        barFullNumber_ = barFullNumber;
    }

    // The SVG text of this run's chart.
    std::string render(const std::string& title) const;

    struct Sample {
        double x;
        float speed;
        int32_t limitBar;
        Braking braking;
        double permitted;
    };
    // An armed target's pattern along the line, lighter than the governing one.
    struct Curve {
        BeaconSystem system;
        std::vector<std::pair<double, double>> points;  // position, km/h
    };
    // A named point of the line: a target, a limit's start, the P end; or the point where an
    // intervention began (SPEED is then the train's), with its cause.
    struct Mark {
        double x;
        std::string text;
        BeaconSystem system;
        double speed = NAN;
    };
    struct Passed {
        double x;
        BeaconRecord beacon;
    };
    struct Key {
        double x;
        double speed;
        int32_t key;
    };
    // A cab element taking a new value.
    struct Change {
        double x;
        int32_t timeMs;
        int32_t value;
    };
    const std::vector<Sample>& samples() const { return samples_; }
    const std::vector<Passed>& beacons() const { return beacons_; }
    const std::vector<Key>& keys() const { return keys_; }
    const std::vector<double>& stands() const { return stands_; }
    const std::vector<Curve>& curves() const { return curves_; }
    const std::vector<Mark>& marks() const { return marks_; }
    const std::vector<Mark>& causes() const { return causes_; }
    // The changes of each lamp (panel index) and the sound commands (sound index) of the run.
    const std::map<int, std::vector<Change>>& lamps() const { return lamps_; }
    const std::map<int, std::vector<Change>>& sounds() const { return sounds_; }
    double endX() const { return endX_; }
    int32_t endTimeMs() const { return endTimeMs_; }
    double limitSpeed(int32_t bar) const { return bar * barFullGauge_ / barFullNumber_; }
    std::string scaleText() const;  // how the limit bar became a speed

private:
    double barFullGauge_ = 140.0;
    int32_t barFullNumber_ = 60;
    std::vector<Sample> samples_;
    std::vector<Passed> beacons_;
    std::vector<Key> keys_;
    std::vector<double> stands_;
    std::vector<Curve> curves_;
    std::vector<int> openCurve_;      // per target of viewTargets(): its curve being drawn, or -1
    std::vector<double> lastTarget_;  // per target: its position after the last frame
    std::vector<Mark> marks_;
    std::vector<Mark> causes_;
    double lastPEnd_ = 0.0;
    int32_t lastDemand_[4] = {};  // Ps, P, Sn and EB brake demands after the last frame
    SystemsOn systems_;
    std::map<int, std::vector<Change>> lamps_;
    std::map<int, std::vector<Change>> sounds_;
    std::map<int, int32_t> cabNow_;  // the last value of each element followed (sounds at 1000 + index)
    double endX_ = 0.0;
    int32_t endTimeMs_ = 0;
};

// One run of a sweep on the common chart.
struct LabelledPlot {
    std::string label;  // NAME = VALUE
    const Plot* plot;   // null: the run failed and is only named
    bool expectationsFailed = false;
};

// The SVG text of the runs of a sweep on one chart: each run's speed and limit bar in its own
// colour, the beacons, and where each run stood.
std::string renderRuns(const std::string& title, const std::vector<LabelledPlot>& runs);

// S with & < > " written as the entities XML and HTML read.
std::string escapeXml(const std::string& s);

// Writes TEXT to PATH, whole or not at all; false (with ERROR) if it cannot be written.
bool writeChart(const std::string& path, const std::string& text, std::string& error);

}  // namespace corvane::sim
