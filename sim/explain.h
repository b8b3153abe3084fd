// Why the module did what it did, in a route author's words and with the numbers behind it:
// read from the module's view (view_fields.h) after every call and compared with the values
// after the call before. Nothing here decides anything the module decides; it names the
// values the module compared and what changed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "beacon_kinds.h"
#include "core/records.h"
#include "view_fields.h"

namespace corvane::sim {

// The call just made, as the explanation needs it.
struct CallContext {
    enum class Kind : uint8_t { frame, beacon, driver } kind = Kind::frame;
    float signedSpeedKmh = 0.0f;  // a frame's speed as the module got it
    const BeaconRecord* beacon = nullptr;
    double beaconX = 0.0;    // where the beacon lies on the simulated line
    std::string beaconName;  // what the beacon is for the systems that are on: "Ps stop coil 80"
    std::string action;      // the driver's event or Initialize: "the horn", "key 3 (reset)", "Initialize"
    bool initialize = false;

    static CallContext frame(float signedSpeedKmh) {
        CallContext c;
        c.signedSpeedKmh = signedSpeedKmh;
        return c;
    }
    static CallContext driver(std::string action) {
        CallContext c;
        c.kind = Kind::driver;
        c.action = std::move(action);
        return c;
    }
    static CallContext initializing() {
        CallContext c = driver("Initialize");
        c.initialize = true;
        return c;
    }
    static CallContext beaconAt(const BeaconRecord* beacon, double x, std::string name) {
        CallContext c;
        c.kind = Kind::beacon;
        c.beacon = beacon;
        c.beaconX = x;
        c.beaconName = std::move(name);
        return c;
    }
};

// Where a target came from: the beacon whose call set it, and where that beacon lay.
struct TargetOrigin {
    std::string beacon;  // "Ps stop coil 80"
    double x = 0.0;
};

class Explainer {
public:
    explicit Explainer(const ModuleView& view) : view_(view), last_(readAll(view)) {}

    // After each call to the module: the lines that say what changed and why. For a beacon the
    // first line says what it set up (empty when nothing changed); after a frame or a driver's
    // event, one line per decision that changed.
    std::vector<std::string> after(const CallContext& call);

    // The pattern that governs Ps and how it came to be: "Ps long target A at 945.0 m, 423.0 m
    // ahead, set by the beacon at 300.0 m, Ps stop coil 80"; with ARMEDONLY the lowest of the
    // targets, slots and fixed limits that light the pattern lamp.
    std::string psGoverning(bool armedOnly = false) const;
    // Which pattern the governing Ps warning speed comes from, and whether it is that pattern 5 s
    // ahead or a flat value: "Ps slot 3: its speed 60 km/h less 5".
    std::string psWarningSource() const;
    // The P target or limit with the lowest brake pattern, in the same words.
    std::string pGoverning(bool stopOnly) const;

    // The beacon that set target number TARGET of viewTargets(), if a beacon did.
    const std::optional<TargetOrigin>& origin(size_t target) const { return origins_[target]; }

    const ModuleView& view() const { return view_; }

private:
    std::string describeTarget(size_t target) const;
    std::string beaconEffects(const CallContext& call, const std::vector<double>& now);
    std::string snBeaconCause(const CallContext& call, double v) const;
    std::string cause(const ViewField& f, double before, double after, const CallContext& call) const;
    std::string initializeCause(const ViewField& f, double before) const;
    // The Ps patterns: each with its words, pattern, warning speed and the flat value its
    // warning speed takes when no curve sets it.
    struct PsPart {
        std::string words;
        double pattern, warn;
        bool armed;
        double flatWarn;
        std::string flatWords;
    };
    std::vector<PsPart> psParts() const;

    const ModuleView& view_;
    std::vector<double> last_;  // every field after the last call
    std::string lastActivity_;  // the driver's last event that re-armed the EB device, and when
    std::vector<std::optional<TargetOrigin>> origins_ = std::vector<std::optional<TargetOrigin>>(viewTargets().size());
};

}  // namespace corvane::sim
