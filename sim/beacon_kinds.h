// What a beacon is, in the words of a route author: "Ps stop coil 80", "P limit 45 km/h in
// 300 m", "Sn signal at stop". One table of beacon kinds says it for every system that acts on
// the beacon; the chart names its beacons with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/beacon_types.h"
#include "core/records.h"

namespace corvane::sim {

using corvane::BeaconSystem;

struct BeaconMeaning {
    BeaconSystem system;
    std::string text;  // "Ps stop coil 80"
};

// Which systems the run switched on (as Load took the settings). EB reads no beacon: it is here
// for the chart's list of the systems on.
struct SystemsOn {
    bool ps = true, p = false, sn = false, eb = false;
};

// The meanings of BEACON for the systems that are on, Ps first, then P, then Sn; empty when no
// system that is on acts on it.
std::vector<BeaconMeaning> beaconMeanings(const BeaconRecord& beacon, const SystemsOn& on);

const char* systemName(BeaconSystem system);

// Why no system that the run switched on acts on BEACON ("Sn is off", "P and Sn are off", "no
// system reads beacon type 2"); empty when one does.
std::string whyNoSystemActs(const BeaconRecord& beacon, const SystemsOn& on);

// How the chart and the drive report name a beacon: its meanings joined ("Ps gradient 15 ‰ + Sn
// signal at stop"), or "type 20: no system on acts on it".
std::string beaconName(const std::vector<BeaconMeaning>& meanings, const BeaconRecord& beacon);

}  // namespace corvane::sim
