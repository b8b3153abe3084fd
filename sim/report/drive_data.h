// What one run showed, kept whole for the drive report (--report): every frame's time, speed,
// position and commands, every change of a cab element, every event log line with the frame it
// came after, the beacons passed, the stretches of imposed braking with their cause, and the
// expectations that failed. Nothing is thinned out here: the page draws a sample of it, but
// the cab and the log at the cursor are exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "beacon_kinds.h"
#include "core/records.h"
#include "event_sink.h"
#include "plugin/module_view.h"

namespace corvane::sim {

// A value taking effect at a frame (the index of the frame in DriveData::timeMs).
struct FrameChange {
    uint32_t frame;
    int32_t value;
};

// A value of the module's view taking effect at a frame; NaN for the permitted speed where no
// system supervises one.
struct ViewChange {
    uint32_t frame;
    double value;
};

// The systems an event log line is about, as bits, for the page's filters.
namespace EventSystems {
constexpr uint8_t ps = 1, p = 2, sn = 4, eb = 8, driver = 16, other = 32;
}

class DriveData final : public EventSink {
public:
    // How the limit bar becomes a speed, the systems the run switched on, the vehicle's
    // service notches (the emergency notch is one more).
    void setup(double barFullGauge, int32_t barFullNumber, const SystemsOn& systems);
    void setBrakeNotches(int32_t notches) { brakeNotches = notches; }

    // After each frame: what the module was given and what it answered, the driver's handles,
    // and its view of its decisions when it offers one (null otherwise).
    void frame(int32_t time, float speed, double position, const HandleCommand& command, int32_t driverBrake,
               const int32_t* panel, const int32_t* sound, const ModuleView* view = nullptr);
    // An event log line, as the log writes it.
    void event(const EventPlace& at, const std::string& text) override;
    void beacon(double position, const BeaconRecord& beacon);
    void key(int32_t key) { keys.push_back({currentFrame(), key}); }
    // SCRIPT:LINE: message of an expectation that did not hold after the last frame.
    void expectationFailed(const std::string& message) { failures.push_back({currentFrame(), message}); }

    // After each call the log explains (a frame, a beacon, the driver's), once its lines are
    // in: the module's view of each system's braking. A system that starts braking, or goes
    // from service to emergency braking, keeps the lines this call wrote about it (a beacon's
    // "-> " account, else the system's "why: " reasons) as the cause of the braking it imposes.
    void settled(const ModuleView& view);

    // Once the run is over. A stretch of imposed braking takes as its cause the lines of the
    // calls that set the braking of the systems braking at its level when it began; from a
    // module without a view, the lines the supervising systems wrote last up to its first
    // frame: the module's reasons (why: ...) when it gave any, else those that speak of a
    // brake, if any.
    void finish();

    struct Event {
        uint32_t frame;  // the frame it came after (0 before the first)
        int32_t timeMs;
        double positionM;
        double speedKmh;
        uint8_t systems;
        std::string text;
    };
    struct Beacon {
        uint32_t frame;
        double positionM;
        std::string name;         // as the chart names it
        std::string description;  // as the event log describes it
        int system;               // the first system that acts on it (BeaconSystem), -1 none
    };
    struct Key {
        uint32_t frame;
        int32_t key;
    };
    struct Intervention {
        uint32_t from, to;  // first frame of imposed braking, first frame after it
        bool emergency;
        std::string cause;
    };
    struct Failure {
        uint32_t frame;
        std::string message;
    };

    // The run's settings.
    double barFullGauge = 140.0;
    int32_t barFullNumber = 60;
    int32_t brakeNotches = 0;
    SystemsOn systems;

    // One entry per frame.
    std::vector<int32_t> timeMs;
    std::vector<float> speedKmh;
    std::vector<double> positionM;
    // Whether each place is the one before plus speed ÷ 3600 × the time since the frame before
    // (from 0 m at 0 ms), worked out in doubles in that order, so that the page can do the same.
    bool positionFromSpeed = true;
    // The changes of the commands, the driver's brake notch and each cab element the module
    // writes or reads (panel 0 to 71, sound 0 to 24): the first frame always, then each change.
    std::vector<FrameChange> brake, power, reverser, driverBrake;
    std::vector<std::vector<FrameChange>> panel, sound;
    // The changes of each field of the module's view, in the order of viewFields(), and of the
    // permitted speed it supervised (Plot::permittedSpeed); empty when the module offers no view.
    std::vector<std::vector<ViewChange>> decisions;
    std::vector<ViewChange> permitted;

    std::vector<Event> events;
    std::vector<Beacon> beacons;
    std::vector<Key> keys;
    std::vector<Intervention> interventions;
    std::vector<Failure> failures;
    // Set by finish() when most of the run is one stretch of frames all alike (nothing but the
    // clock and the place moving: a script that never stops the train): what it is, for a
    // warning; empty otherwise.
    std::string alike;

private:
    uint32_t currentFrame() const { return timeMs.empty() ? 0 : static_cast<uint32_t>(timeMs.size() - 1); }
    // Sets alike.
    void findAlikeFrames();
    // The cause of the braking from the lines the supervising systems wrote up to its start.
    std::string causeFromLines(const Intervention& in) const;

    bool imposed_ = false, emergency_ = false;
    bool onsetUnsettled_ = false;  // braking began in this frame, and the frame is not settled yet
    size_t callStart_ = 0;         // the first event line of the call being explained
    // Each supervising system's braking (0 none, 1 service, 2 emergency) as the module's view
    // last showed it, and the lines of the call that set it, in the order they were set.
    struct SystemBraking {
        int level = 0;
        uint64_t since = 0;
        std::string cause;
    };
    SystemBraking braking_[4];
    uint64_t calls_ = 0;
};

// The systems an event log line speaks of: its first word (Ps, P, Sn, EB), the systems a
// beacon line names, the driver's lines; other for the rest.
uint8_t eventSystems(const std::string& text);

}  // namespace corvane::sim
