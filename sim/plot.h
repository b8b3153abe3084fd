// The chart of --plot: an SVG over the train's position with its speed, the speed that the
// limit bar shows, the beacons passed and the stretches where braking was imposed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/records.h"

namespace corvane::sim {

enum class Braking : uint8_t { None, Service, Emergency };

class Plot {
public:
    // One frame: where the train was after it, its speed, panel 19 and imposed braking.
    void sample(double positionM, float speedKmh, int32_t limitBar, Braking braking);
    void beacon(double positionM, const BeaconRecord& beacon);
    // Where the train came to a stand.
    void stand(double positionM) { stands_.push_back(positionM); }
    // A driver's key press, marked on the speed curve.
    void key(double positionM, double speedKmh, int32_t key);

    // The limit bar becomes a speed again with BARFULLGAUGE km/h at BARFULLNUMBER.
    void setBarScale(double barFullGauge, int32_t barFullNumber) {
        barFullGauge_ = barFullGauge;
        barFullNumber_ = barFullNumber;
    }

    // Writes the chart; false (with ERROR) if the file cannot be written.
    bool write(const std::string& path, const std::string& title, std::string& error) const;

    // The SVG text itself.
    std::string render(const std::string& title) const;

private:
    struct Sample {
        double x;
        float speed;
        int32_t limitBar;
        Braking braking;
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
    double barFullGauge_ = 140.0;
    int32_t barFullNumber_ = 60;
    std::vector<Sample> samples_;
    std::vector<Passed> beacons_;
    std::vector<Key> keys_;
    std::vector<double> stands_;
};

}  // namespace corvane::sim
